#include "report/cli/csv_records.h"

#include <utility>

namespace report {
namespace {

// Far more than the six columns; a line of 16 MiB of commas would
// otherwise be 16 million fields in memory.
constexpr size_t kMostFields = 64;

// Splits CSV text into records, a record at a time: fields apart at the
// separator, quoted ones with "" for a quote and line ends inside, the
// lines counted for the messages.
class CsvReader {
 public:
  CsvReader(const std::string& text, char separator) : text_(text), separator_(separator) {}
  bool done() const { return i_ >= text_.size(); }

  // The record that begins here; `blank` if it is one empty field, an
  // empty line. One that cannot be read comes with its error, and reading
  // goes on at the line after the one it began on: a quote left open or a
  // stray one costs that row alone.
  void next(CsvRecord& record, bool& blank) {
    record.line = line_;
    const size_t start = i_;
    bool any = false;
    for (;;) {
      if (record.fields.size() == kMostFields) {
        record.error = "more than " + std::to_string(kMostFields) + " fields";
        break;
      }
      std::string field;
      if (at('"')) {
        any = true;
        if (!quoted(field, record.error)) break;
      }
      any = unquoted(field) || any;
      record.fields.push_back(std::move(field));
      if (!at(separator_)) break;
      any = true;
      ++i_;
    }
    blank = !any;
    if (record.error.empty()) {
      end_line();
    } else {
      const size_t end = text_.find('\n', start);
      i_ = end == std::string::npos ? text_.size() : end + 1;
      line_ = record.line + 1;
    }
  }

 private:
  bool at(char c) const { return i_ < text_.size() && text_[i_] == c; }
  bool at_line_end() const {
    return at('\n') || (at('\r') && i_ + 1 < text_.size() && text_[i_ + 1] == '\n');
  }

  // From the opening quote to the closing one, which only the separator or
  // a line end may follow.
  bool quoted(std::string& field, std::string& error) {
    const int opened = line_;
    ++i_;
    for (;;) {
      if (done()) {
        error = "a quote is opened and not closed";
        return false;
      }
      if (text_[i_] == '"') {
        if (i_ + 1 < text_.size() && text_[i_ + 1] == '"') {
          field += '"';
          i_ += 2;
          continue;
        }
        ++i_;
        break;
      }
      line_ += text_[i_] == '\n';
      field += text_[i_++];
    }
    if (!done() && !at(separator_) && !at('\r') && !at('\n')) {
      error = "text after a closing quote";
      if (line_ != opened) error += " on line " + std::to_string(line_);
      return false;
    }
    return true;
  }

  // Up to the separator or the line end; whether there was anything.
  bool unquoted(std::string& field) {
    const size_t from = i_;
    while (!done() && !at(separator_) && !at_line_end()) field += text_[i_++];
    return i_ > from;
  }

  void end_line() {
    if (at('\r')) ++i_;
    if (at('\n')) ++i_;
    ++line_;
  }

  const std::string& text_;
  const char separator_;
  size_t i_ = 0;
  int line_ = 1;
};

}  // namespace

bool ReadCsvRecords(const std::string& text, char separator, size_t most,
                    std::vector<CsvRecord>& records) {
  records.clear();
  CsvReader reader(text, separator);
  while (!reader.done()) {
    CsvRecord record;
    bool blank = false;
    reader.next(record, blank);
    if (blank) continue;
    if (records.size() == most) return false;
    records.push_back(std::move(record));
  }
  return true;
}

}  // namespace report
