#include "report/cli/class_key.h"

#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "model/result_pages.h"

namespace report {
namespace {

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

std::string CsvField(const std::string& s, char separator) {
  if (s.find_first_of(std::string("\"\r\n") + separator) == std::string::npos) return s;
  std::string out = "\"";
  for (const char ch : s) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

// The decimals a mask shows, as a number format: "0.00" for "#####.##".
std::string NumberFormat(std::string_view mask) {
  const size_t point = mask.find('.');
  return point == std::string_view::npos ? "0" : "0." + std::string(mask.size() - point - 1, '0');
}

// A row's first three cells: whose variant it is.
void WriteWhose(lxw_worksheet* sheet, lxw_row_t row, const KeyVariant& v) {
  worksheet_write_string(sheet, row, 0, v.name.c_str(), nullptr);
  worksheet_write_string(sheet, row, 1, v.student.c_str(), nullptr);
  worksheet_write_string(sheet, row, 2, v.group.c_str(), nullptr);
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

void WriteHeads(lxw_worksheet* sheet, lxw_format* head, const std::vector<std::string>& heads) {
  for (size_t c = 0; c < heads.size(); ++c) {
    worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), heads[c].c_str(), head);
  }
  worksheet_freeze_panes(sheet, 1, 0);
}

// A page's sheet: its values as numbers in the decimals the tables show.
void AddPageSheet(lxw_workbook* book, lxw_format* head, int page,
                  const std::vector<KeyVariant>& variants) {
  const model::ResultPage& p = model::RESULT_PAGES[static_cast<size_t>(page)];
  lxw_worksheet* sheet = workbook_add_worksheet(book, std::string(p.heading).c_str());
  const std::string_view masks[] = {model::LOAD_FACTOR_MASK, p.voltage_mask, model::ANGLE_MASK,
                                    model::CURRENT_MASK, model::ANGLE_MASK};
  std::array<lxw_format*, 5> formats{};
  for (size_t c = 0; c < formats.size(); ++c) {
    formats[c] = workbook_add_format(book);
    format_set_num_format(formats[c], NumberFormat(masks[c]).c_str());
  }
  std::vector<std::string> heads = {"Вариант", "Студент", "Группа"};
  for (const auto& h : PageHeads(page)) heads.push_back(h);
  WriteHeads(sheet, head, heads);
  lxw_row_t row = 1;
  for (const auto& v : variants) {
    for (int k = 1; k <= model::LOAD_FACTOR_COUNT; ++k, ++row) {
      WriteWhose(sheet, row, v);
      const auto cells = PageRow(v.solution, page, k);
      for (size_t c = 0; c < cells.size(); ++c) {
        worksheet_write_number(sheet, row, static_cast<lxw_col_t>(3 + c), ShownNumber(cells[c]),
                               formats[c]);
      }
    }
  }
}

// The values behind the shown ones: an angle the screen sets to 0 near
// the real axis is here as computed.
void AddExactSheet(lxw_workbook* book, lxw_format* head, const std::vector<KeyVariant>& variants) {
  lxw_worksheet* exact = workbook_add_worksheet(book, kExactSheet);
  WriteHeads(exact, head, KeyHeads(true));
  lxw_row_t row = 1;
  for (const auto& v : variants) {
    for (int k = 1; k <= model::LOAD_FACTOR_COUNT; ++k, ++row) {
      WriteWhose(exact, row, v);
      lxw_col_t col = 3;
      worksheet_write_number(exact, row, col++, ExactField(v.solution, 0, k, 0), nullptr);
      for (int page = 0; page < kPageCount; ++page) {
        for (int f = 1; f <= 4; ++f) {
          worksheet_write_number(exact, row, col++, ExactField(v.solution, page, k, f), nullptr);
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
      out += CsvField(fields[f], separator);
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
  // Written under a temporary name and renamed, as every other file.
  const auto slash = path.rfind('/');
  const size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  std::string temp = path.substr(0, name_at) + "." + path.substr(name_at) + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  lxw_workbook* book = workbook_new(temp.c_str());
  if (book == nullptr) {
    ::unlink(temp.c_str());
    error = path + ": the workbook cannot be made";
    return false;
  }
  lxw_format* head = workbook_add_format(book);
  format_set_bold(head);
  for (int page = 0; page < kPageCount; ++page) AddPageSheet(book, head, page, variants);
  AddExactSheet(book, head, variants);
  const lxw_error closed = workbook_close(book);
  if (closed != LXW_NO_ERROR) {
    ::unlink(temp.c_str());
    error = path + ": " + lxw_strerror(closed);
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace report
