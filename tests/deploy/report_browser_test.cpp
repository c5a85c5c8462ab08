// The fleet report in a real browser: headless Chromium loads the page without a
// console message, a screenshot shows every chart drawn, and at the width of a printed
// page every chart fits with its numbers readable and apart.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/support/temp_dir.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel
};

bool ReadPng(const std::string& path, Image* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  out->width = int(image.width);
  out->height = int(image.height);
  out->rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The output of a command (stderr with it).
std::string Output(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  *status = pclose(pipe);
  return out;
}

class ReportBrowserTest : public TempDir {
 protected:
  // Result files of 20 hosts, one folder each: STREAM rates, SEEKER times, ALUSET rates.
  void WriteFleet() {
    for (int h = 0; h < 20; ++h) {
      const std::string host = "lab" + std::to_string(h + 10);
      nlohmann::json results = nlohmann::json::array();
      const auto item = [&](const char* group, const std::string& id, const char* name, const char* unit_string,
                            uint64_t value, int divisor) {
        results.push_back({{"group", group}, {"test", id}, {"id", id}, {"name", name}, {"unit", "u"},
                           {"unit_string", unit_string}, {"divisor", divisor}, {"value", value}});
      };
      const char* const stream[] = {"200 bytes: sequential read", "200 bytes: sequential write",
                                    "512 bytes: sequential read", "512 bytes: sequential write",
                                    "4096 bytes: random read",    "4096 bytes: random write"};
      // The 4096-byte items spread apart from the others, more on the later hosts.
      for (int i = 1; i <= 6; ++i)
        item("STREAM", "KORVA STREAM00" + std::to_string(i), stream[i - 1], "8:2",
             uint64_t(1e8 * (1 + 0.2 * i) * (1 + 0.03 * h) * (i >= 5 ? 1 + 0.012 * h : 1)), 100);
      const char* const seeker[] = {"Sequential BIOS seek", "Random BIOS seek", "Random DOS sector read"};
      for (int i = 1; i <= 3; ++i)
        item("SEEKER", "KORVA SEEKER00" + std::to_string(i), seeker[i - 1], "7:3", uint64_t(900 - 30 * h + 50 * i), 100);
      const char* const aluset[] = {"String sort", "Prime number sieve", "Floating-point mix"};
      for (int i = 7; i <= 9; ++i)
        item("ALUSET", "KORVA ALUSET00" + std::to_string(i), aluset[i - 7], "5:3",
             uint64_t(3e5 * i * (1 + 0.1 * (h % 7))), 1);
      nlohmann::json meta{{"profile", "pc486"}, {"mode", "quick"}, {"start", "2026-12-20T10:00:00"},
                          {"host", {{"name", host}, {"processor", "AMD EPYC"}, {"cores", 4 + h},
                                    {"memory_kb", 16777216}, {"kernel", "Linux 6.1"}}}};
      fs::create_directories(dir_ / "fleet" / host);
      std::ofstream(dir_ / "fleet" / host / (host + ".json"))
          << nlohmann::json{{"metadata", meta}, {"results", results}, {"tests", nlohmann::json::array()}}.dump();
    }
  }

  // Headless Chromium on `page` with `action` (--dump-dom, --screenshot=...).
  std::string Chromium(const fs::path& page, const std::string& action, const std::string& size, int* status) {
    const fs::path profile = dir_ / ("chromium-" + std::to_string(runs_++));
    std::string command = "timeout 120 chromium --headless --disable-gpu --no-first-run "
                          "--disable-background-networking --disable-component-update --disable-sync "
                          "--hide-scrollbars --enable-logging=stderr --v=0 --user-data-dir='" +
                          profile.string() + "' --window-size=" + size + " " + action;
    if (geteuid() == 0) command += " --no-sandbox";
    return Output(command + " 'file://" + page.string() + "'", status);
  }

  // Only the charts of `html`, each in a box of its own, one under the other: every box
  // must hold the bars' colours and the axis.
  void ExpectEveryChartDrawn(const std::string& html, size_t charts) {
    int status = 0;
    constexpr int kBoxWidth = 800, kBoxHeight = 300;
    std::string probe = html;
    probe.insert(probe.find("</head>"),
                 "<style>body{margin:0!important;background:#fff}body>*:not(svg){display:none!important}"
                 "svg.chart{display:block!important;width:800px!important;height:300px!important;"
                 "max-width:none!important;margin:0!important}</style>");
    const fs::path probe_page = dir_ / "charts.html", probe_shot = dir_ / "charts.png";
    std::ofstream(probe_page) << probe;
    Chromium(probe_page, "--screenshot='" + probe_shot.string() + "'",
             std::to_string(kBoxWidth) + "," + std::to_string(kBoxHeight * int(charts)), &status);
    ASSERT_EQ(status, 0);
    Image image;
    ASSERT_TRUE(ReadPng(probe_shot.string(), &image));
    ASSERT_GE(image.height, kBoxHeight * int(charts));
    for (size_t c = 0; c < charts; ++c) {
      size_t inked = 0, coloured = 0;
      for (int y = int(c) * kBoxHeight; y < int(c + 1) * kBoxHeight; ++y)
        for (int x = 0; x < std::min(kBoxWidth, image.width); ++x) {
          const uint8_t* p = &image.rgb[3 * (size_t(y) * image.width + x)];
          inked += p[0] < 200 || p[1] < 200 || p[2] < 200;
          coloured += std::abs(int(p[0]) - int(p[2])) > 60;  // the blue and orange bars, not grey
        }
      const size_t area = size_t(kBoxWidth) * kBoxHeight;
      EXPECT_GT(inked, area / 50) << "chart " << c << " is blank";
      EXPECT_GT(coloured, area / 200) << "chart " << c << " has no bars";
    }
  }

  // What the browser finds wrong with the charts of `html` at `width` pixels: a chart
  // wider than the page, no printed values, values too small to read or on each other.
  std::string ProblemsAtWidth(const std::string& html, int width) {
    std::string probe = html;
    probe.insert(probe.rfind("</body>"), R"(<script>
      const problems = [];
      const page = document.documentElement.clientWidth;
      document.querySelectorAll('svg.chart').forEach((svg, c) => {
        const box = svg.getBoundingClientRect();
        if (box.right > page + 0.5) problems.push(`chart ${c} ends at ${box.right} of ${page}`);
        const values = [...svg.querySelectorAll('text.value')].map(t => t.getBoundingClientRect());
        if (values.length == 0) problems.push(`chart ${c} prints no values`);
        values.forEach((a, i) => {
          if (a.height < 9) problems.push(`chart ${c} value ${i} is ${a.height} px high`);
          values.slice(i + 1).forEach((b, j) => {
            if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
              problems.push(`chart ${c}: values ${i} and ${i + 1 + j} overlap`);
          });
        });
      });
      const out = document.createElement('pre');
      out.textContent = `PROBE[${problems.join('; ')}]`;
      document.body.appendChild(out);
    </script>)");
    const fs::path page = dir_ / "probe.html";
    std::ofstream(page) << probe;
    int status = 0;
    const std::string dom = Chromium(page, "--dump-dom", std::to_string(width) + ",1200", &status);
    EXPECT_EQ(status, 0) << dom;
    const size_t at = dom.rfind("PROBE[");  // the script's output, after its text
    if (at == std::string::npos) return "no probe result: " + dom.substr(0, 300);
    return dom.substr(at + 6, dom.find(']', at) - at - 6);
  }

  int runs_ = 0;
};

// Charts in a page, as it writes them.
size_t Charts(const std::string& html) {
  size_t charts = 0;
  for (size_t at = html.find("<svg class=\"chart\""); at != std::string::npos; at = html.find("<svg class=\"chart\"", at + 1))
    ++charts;
  return charts;
}

TEST_F(ReportBrowserTest, TheFleetPageLoadsAndEveryChartIsDrawn) {
  int status = 0;
  ASSERT_EQ(Output("command -v chromium", &status).empty(), false) << "chromium is not installed";
  WriteFleet();
  const fs::path page = dir_ / "fleet.html";
  const std::string made =
      Output("'" VT_BIN_DIR "/vantor' report '" + (dir_ / "fleet").string() + "' --base lab15 --html '" +
                 page.string() + "'",
             &status);
  ASSERT_EQ(status, 0) << made;
  const std::string html = Slurp(page);
  const size_t charts = Charts(html);
  ASSERT_EQ(charts, 3u);

  // The page as the browser built it, and nothing said on its console.
  const std::string dom = Chromium(page, "--dump-dom", "1280,2000", &status);
  ASSERT_EQ(status, 0) << dom;
  EXPECT_NE(dom.find("</html>"), std::string::npos);
  EXPECT_NE(dom.find("<th>lab29</th>"), std::string::npos);
  EXPECT_EQ(dom.find(":CONSOLE"), std::string::npos) << dom.substr(dom.find(":CONSOLE"), 300);

  // A printed page: A4 at 96 dpi is 794 pixels wide.
  EXPECT_EQ(ProblemsAtWidth(html, 794), "");
  EXPECT_NE(dom.find("Bar: the geometric mean of the module's ratios to lab15"), std::string::npos);

  // The whole page at that width, for people to look at.
  const fs::path shot = fs::path(VT_SCREENSHOT_DIR) / "fleet-report.png";
  Chromium(page, "--screenshot='" + shot.string() + "'", "794,3200", &status);
  ASSERT_EQ(status, 0);
  Image whole;
  ASSERT_TRUE(ReadPng(shot.string(), &whole));

  ExpectEveryChartDrawn(html, charts);
}

// Two files of one host: the page file by file, its charts with their axis.
TEST_F(ReportBrowserTest, TheFileByFilePageLoadsAndEveryChartIsDrawn) {
  int status = 0;
  WriteFleet();
  const fs::path page = dir_ / "files.html";
  const std::string one = (dir_ / "fleet/lab10/lab10.json").string();
  const std::string made = Output("'" VT_BIN_DIR "/vantor' report '" + one + "' '" + one + "' --html '" + page.string() + "'", &status);
  ASSERT_EQ(status, 0) << made;
  const std::string html = Slurp(page);
  ASSERT_EQ(Charts(html), 3u);
  const std::string dom = Chromium(page, "--dump-dom", "1280,2000", &status);
  ASSERT_EQ(status, 0) << dom;
  EXPECT_NE(dom.find("</html>"), std::string::npos);
  EXPECT_EQ(dom.find(":CONSOLE"), std::string::npos) << dom.substr(dom.find(":CONSOLE"), 300);
  ExpectEveryChartDrawn(html, 3);
}

}  // namespace
}  // namespace vt
