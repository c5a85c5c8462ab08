#include "shell/report/figure_marks.h"

#include <algorithm>
#include <cstdio>

#include "shell/results/result_file_keys.h"

namespace vt {

namespace key = result_key;

FigureMarks FigureMarks::Of(const ResultItem& item) {
  FigureMarks m;
  m.measured = !item.NoMeasurement();
  m.no_figure = item.no_figure;
  m.basis = item.basis;
  m.faults = item.faults;
  m.memory_fs = item.memory_fs;
  m.emulation = item.emulation;
  m.emulated = !item.emulation.empty();
  return m;
}

FigureMarks FigureMarks::Of(const nlohmann::json& saved) {
  FigureMarks m;
  if (!saved.is_object()) return m;
  if (const auto it = saved.find(key::kMeasured); it != saved.end() && it->is_boolean()) m.measured = it->get<bool>();
  if (const auto b = saved.find(key::kBasis); b != saved.end() && b->is_object()) {
    const auto counts = b->find(key::kBasisCounts), clock = b->find(key::kBasisClock),
               step = b->find(key::kBasisResolution);
    if (counts != b->end() && counts->is_number_unsigned() && clock != b->end() && clock->is_string() &&
        step != b->end() && step->is_number())
      m.basis = rt::ResultBasis{counts->get<uint64_t>(), clock->get<std::string>(), step->get<double>()};
  }
  if (const auto f = saved.find(key::kInjectedFaults); f != saved.end() && f->is_array())
    for (const auto& kind : *f)
      if (kind.is_string()) m.faults.push_back(kind.get<std::string>());
  if (const auto n = saved.find(key::kNoFigure); n != saved.end() && n->is_string())
    m.no_figure = n->get<std::string>();
  if (const auto fs = saved.find(key::kOnMemory); fs != saved.end() && fs->is_string())
    m.memory_fs = fs->get<std::string>();
  if (const auto e = saved.find(key::kEmulated); e != saved.end()) {
    if (e->is_boolean()) m.emulated = e->get<bool>();
    if (e->is_string()) m.emulation = e->get<std::string>();
    m.emulated |= !m.emulation.empty();
  }
  return m;
}

void FigureMarks::Merge(const FigureMarks& run) {
  if (run.measured && run.basis && (!measured || !basis || run.basis->counts < basis->counts)) basis = run.basis;
  measured |= run.measured;
  if (no_figure.empty()) no_figure = run.no_figure;
  for (const auto& f : run.faults)
    if (std::find(faults.begin(), faults.end(), f) == faults.end()) faults.push_back(f);
  if (memory_fs.empty()) memory_fs = run.memory_fs;
  emulated |= run.emulated;
  if (emulation.empty()) emulation = run.emulation;
}

std::string FigureMarks::Note(const ShellTexts& texts) const {
  std::string note;
  const auto add = [&](const std::string& part) { note += (note.empty() ? "" : "; ") + part; };
  if (!measured) add(no_figure.empty() ? texts.Get(text::kNoMeasurement) : no_figure);
  if (measured && Coarse())
    add(texts.Say(basis->clock == "tick" ? text::kCoarseTicks : text::kCoarseCounts,
                  std::to_string(basis->counts).c_str(),
                  Resolution(basis->count_seconds, UnitSymbols::Of(texts)).c_str()));
  if (!faults.empty()) {
    std::string kinds;
    for (const auto& f : faults) kinds += (kinds.empty() ? "" : ", ") + f;
    add(texts.Say(text::kUnderInjectedFaults, kinds.c_str()));
  }
  if (const std::string rests_on = RestsOn(texts); !rests_on.empty()) add(rests_on);
  return note;
}

std::string FigureMarks::RestsOn(const ShellTexts& texts) const {
  std::string note;
  if (!memory_fs.empty()) note = texts.Say(text::kMeasuredOnMemory, memory_fs.c_str());
  if (emulated)
    note += (note.empty() ? "" : "; ") + (emulation.empty() ? texts.Get(text::kSoftwareEmulation) : emulation);
  return note;
}

std::string Resolution(double seconds, const UnitSymbols& symbols) {
  if (!(seconds > 0)) return "0 " + symbols.seconds;
  const SiScale scale = ChooseSiScale(seconds, symbols.seconds, true, symbols);
  return SiNumber(seconds, scale) + " " + scale.unit;
}

}  // namespace vt
