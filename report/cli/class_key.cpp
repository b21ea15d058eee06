#include "report/cli/class_key.h"

#include <dlfcn.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "model/result_pages.h"
#include "report/cli/output_files.h"

namespace report {
namespace {

// libxlsxwriter, opened only when a workbook is written: the program
// itself needs no library beyond the C++ runtime, as with its renderer.
struct Lxw {
  decltype(&::workbook_new) workbook_new = nullptr;
  decltype(&::workbook_add_format) workbook_add_format = nullptr;
  decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
  decltype(&::workbook_close) workbook_close = nullptr;
  decltype(&::format_set_bold) format_set_bold = nullptr;
  decltype(&::format_set_num_format) format_set_num_format = nullptr;
  decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
  decltype(&::worksheet_write_number) worksheet_write_number = nullptr;
  decltype(&::worksheet_freeze_panes) worksheet_freeze_panes = nullptr;
  decltype(&::lxw_strerror) lxw_strerror = nullptr;
};

constexpr const char* kLxwLibrary = "libxlsxwriter.so.4";

template <typename F>
bool Resolve(void* handle, const char* name, F& f) {
  f = reinterpret_cast<F>(::dlsym(handle, name));
  return f != nullptr;
}

struct OpenedLxw {
  Lxw lxw;
  std::string error;  // why it cannot be had, empty when it is
};

OpenedLxw Open() {
  OpenedLxw o;
  void* handle = ::dlopen(kLxwLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    o.error = std::string("the workbook needs libxlsxwriter: ") + (why ? why : kLxwLibrary);
    return o;
  }
  Lxw& l = o.lxw;
  if (!Resolve(handle, "workbook_new", l.workbook_new) ||
      !Resolve(handle, "workbook_add_format", l.workbook_add_format) ||
      !Resolve(handle, "workbook_add_worksheet", l.workbook_add_worksheet) ||
      !Resolve(handle, "workbook_close", l.workbook_close) ||
      !Resolve(handle, "format_set_bold", l.format_set_bold) ||
      !Resolve(handle, "format_set_num_format", l.format_set_num_format) ||
      !Resolve(handle, "worksheet_write_string", l.worksheet_write_string) ||
      !Resolve(handle, "worksheet_write_number", l.worksheet_write_number) ||
      !Resolve(handle, "worksheet_freeze_panes", l.worksheet_freeze_panes) ||
      !Resolve(handle, "lxw_strerror", l.lxw_strerror)) {
    o.error = std::string(kLxwLibrary) + ": not the libxlsxwriter this program was built with";
  }
  return o;
}

// Opened once and kept; nullptr with `error` when it cannot be.
const Lxw* OpenLxw(std::string& error) {
  static const OpenedLxw opened = Open();
  if (!opened.error.empty()) {
    error = opened.error;
    return nullptr;
  }
  return &opened.lxw;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// A shown field as a number: the text without its padding, and the "%"
// of a value wider than its mask.
double ShownNumber(std::string_view text) {
  text = Trimmed(text);
  if (!text.empty() && text.front() == '%') text.remove_prefix(1);
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// The key's column names: ASCII ones as tables.csv has them, or the
// pages' own for `ru`.
std::vector<std::string> KeyHeads(bool ru) {
  std::vector<std::string> heads =
      ru ? std::vector<std::string>{"Вариант", "Студент", "Группа", "β"}
         : std::vector<std::string>{"variant", "student", "group", "beta"};
  for (int page = 0; page < kPageCount; ++page) {
    const model::ResultPage& p = model::RESULT_PAGES[static_cast<size_t>(page)];
    const std::string u(p.voltage), i(p.current);
    if (ru) {
      heads.insert(heads.end(), {u + ", В", "ψ " + u + ", °", i + ", А", "ψ " + i + ", °"});
    } else {
      heads.insert(heads.end(), {u + "_V", u + "_deg", i + "_A", i + "_deg"});
    }
  }
  return heads;
}

// A name a spreadsheet would take for a formula (=, +, - or @ first) is
// quoted behind the apostrophe that keeps it text.
std::string CsvField(const std::string& s, char separator, bool text) {
  const bool formula =
      text && !s.empty() && std::string_view("=+-@").find(s[0]) != std::string_view::npos;
  if (!formula && s.find_first_of(std::string("\"\r\n") + separator) == std::string::npos) return s;
  std::string out = formula ? "\"'" : "\"";
  for (const char ch : s) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

// The decimals a mask shows, as a number format: "0.00" for "#####.##".
std::string NumberFormat(std::string_view mask) {
  const size_t point = mask.find('.');
  return point == std::string_view::npos ? "0" : "0." + std::string(mask.size() - point - 1, '0');
}

// A row's first three cells: whose variant it is.
void WriteWhose(const Lxw& x, lxw_worksheet* sheet, lxw_row_t row, const KeyVariant& v) {
  x.worksheet_write_string(sheet, row, 0, v.name.c_str(), nullptr);
  x.worksheet_write_string(sheet, row, 1, v.student.c_str(), nullptr);
  x.worksheet_write_string(sheet, row, 2, v.group.c_str(), nullptr);
}

// Variant v at load factor k: whose it is, β and the pages' values as
// shown, with a decimal comma for `ru`.
std::vector<std::string> KeyRow(const KeyVariant& v, int k, bool ru) {
  std::vector<std::string> fields = {v.name, v.student, v.group};
  for (int page = 0; page < kPageCount; ++page) {
    const auto cells = PageRow(v.solution, page, k);
    for (size_t c = page == 0 ? 0 : 1; c < cells.size(); ++c) {
      std::string text(Trimmed(cells[c]));
      if (ru) std::replace(text.begin(), text.end(), '.', ',');
      fields.push_back(text);
    }
  }
  return fields;
}

void WriteHeads(const Lxw& x, lxw_worksheet* sheet, lxw_format* head,
                const std::vector<std::string>& heads) {
  for (size_t c = 0; c < heads.size(); ++c) {
    x.worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), heads[c].c_str(), head);
  }
  x.worksheet_freeze_panes(sheet, 1, 0);
}

// A page's sheet: its values as numbers in the decimals the tables show.
void AddPageSheet(const Lxw& x, lxw_workbook* book, lxw_format* head, int page,
                  const std::vector<KeyVariant>& variants) {
  const model::ResultPage& p = model::RESULT_PAGES[static_cast<size_t>(page)];
  lxw_worksheet* sheet = x.workbook_add_worksheet(book, std::string(p.heading).c_str());
  const std::string_view masks[] = {model::LOAD_FACTOR_MASK, p.voltage_mask, model::ANGLE_MASK,
                                    model::CURRENT_MASK, model::ANGLE_MASK};
  std::array<lxw_format*, 5> formats{};
  for (size_t c = 0; c < formats.size(); ++c) {
    formats[c] = x.workbook_add_format(book);
    x.format_set_num_format(formats[c], NumberFormat(masks[c]).c_str());
  }
  std::vector<std::string> heads = {"Вариант", "Студент", "Группа"};
  for (const auto& h : PageHeads(page)) heads.push_back(h);
  WriteHeads(x, sheet, head, heads);
  lxw_row_t row = 1;
  for (const auto& v : variants) {
    for (int k = 1; k <= model::LOAD_FACTOR_COUNT; ++k, ++row) {
      WriteWhose(x, sheet, row, v);
      const auto cells = PageRow(v.solution, page, k);
      for (size_t c = 0; c < cells.size(); ++c) {
        x.worksheet_write_number(sheet, row, static_cast<lxw_col_t>(3 + c), ShownNumber(cells[c]),
                                 formats[c]);
      }
    }
  }
}

// The values behind the shown ones: an angle the screen sets to 0 near
// the real axis is here as computed.
void AddExactSheet(const Lxw& x, lxw_workbook* book, lxw_format* head,
                   const std::vector<KeyVariant>& variants) {
  lxw_worksheet* exact = x.workbook_add_worksheet(book, kExactSheet);
  WriteHeads(x, exact, head, KeyHeads(true));
  lxw_row_t row = 1;
  for (const auto& v : variants) {
    for (int k = 1; k <= model::LOAD_FACTOR_COUNT; ++k, ++row) {
      WriteWhose(x, exact, row, v);
      lxw_col_t col = 3;
      x.worksheet_write_number(exact, row, col++, ExactField(v.solution, 0, k, 0), nullptr);
      for (int page = 0; page < kPageCount; ++page) {
        for (int f = 1; f <= 4; ++f) {
          x.worksheet_write_number(exact, row, col++, ExactField(v.solution, page, k, f), nullptr);
        }
      }
    }
  }
}

}  // namespace

std::string KeyCsv(const std::vector<KeyVariant>& variants, CsvStyle style) {
  const bool ru = style == CsvStyle::Ru;
  const char separator = ru ? ';' : ',';
  std::string out = ru ? "\xEF\xBB\xBF" : "";
  auto line = [&](const std::vector<std::string>& fields) {
    for (size_t f = 0; f < fields.size(); ++f) {
      if (f > 0) out += separator;
      out += CsvField(fields[f], separator, f < 3);  // the names, then numbers
    }
    out += "\r\n";
  };
  line(KeyHeads(ru));
  for (const auto& v : variants) {
    for (int k = 1; k <= model::LOAD_FACTOR_COUNT; ++k) line(KeyRow(v, k, ru));
  }
  return out;
}

bool WriteKeyXlsx(const std::string& path, const std::vector<KeyVariant>& variants,
                  std::string& error) {
  const Lxw* lxw = OpenLxw(error);
  if (lxw == nullptr) {
    error.insert(0, path + ": ");
    return false;
  }
  const Lxw& x = *lxw;
  // Written under a temporary name and renamed, as every other file, and
  // so removed as they are when an ending signal comes.
  return WriteFileAtomicBy(
      path,
      [&](const std::string& temp, std::string& why) {
        lxw_workbook* book = x.workbook_new(temp.c_str());
        if (book == nullptr) {
          why = path + ": the workbook cannot be made";
          return false;
        }
        lxw_format* head = x.workbook_add_format(book);
        x.format_set_bold(head);
        for (int page = 0; page < kPageCount; ++page) AddPageSheet(x, book, head, page, variants);
        AddExactSheet(x, book, head, variants);
        const lxw_error closed = x.workbook_close(book);
        if (closed != LXW_NO_ERROR) {
          why = path + ": " + x.lxw_strerror(closed);
          return false;
        }
        return true;
      },
      error);
}

}  // namespace report
