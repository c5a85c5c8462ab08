#pragma once
#include <algorithm>
#include <initializer_list>
#include <string>

namespace vt {

// Characters of a UTF-8 text.
inline size_t TextWidth(const std::string& text) {
  size_t chars = 0;
  for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
  return chars;
}

// The width of a name column: its longest name, but no less than `least` and no more
// than `most` (longer names are cut).
template <class Names>
size_t NameColumnWidth(const Names& names, size_t least, size_t most = 56) {
  size_t width = least;
  for (const std::string& name : names) width = std::max(width, TextWidth(name));
  return std::min(width, most);
}

// `text` padded to `width` characters (UTF-8 aware), on the left when `right`.
inline std::string Column(const std::string& text, size_t width, bool right = false) {
  const size_t chars = TextWidth(text);
  const std::string pad(chars < width ? width - chars : 0, ' ');
  return right ? pad + text : text + pad;
}

// At most `width` characters of a UTF-8 text.
inline std::string Cut(const std::string& text, size_t width) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == width) return text.substr(0, i);
  return text;
}

// A test or item id without its "KORVA " prefix, as tables show it.
inline std::string ShortId(const std::string& id) { return id.rfind("KORVA ", 0) == 0 ? id.substr(6) : id; }
// An item's label in a table: its short id, or for a module whose items carry another
// group's ids (MEMTIM's second build, MEMTIF) the module's group and the id's number.
inline std::string ItemLabel(const std::string& group, const std::string& id) {
  const std::string short_id = ShortId(id);
  if (group.empty() || short_id.size() != 9 || short_id.compare(0, 6, group) == 0) return short_id;
  return group + short_id.substr(6);
}

// `out` with each of `cells` appended after a blank.
inline std::string& AddCells(std::string& out, std::initializer_list<std::string> cells) {
  for (const auto& c : cells) {
    out += ' ';
    out += c;
  }
  return out;
}

}  // namespace vt
