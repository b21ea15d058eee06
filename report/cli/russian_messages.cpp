/*
 * Translates finished English messages by substitution: first from a table of fixed phrases, then
 * from a table of patterns for field names and line numbers. A message that begins with a line
 * number is cut at its single quotes, and the text outside them goes through both tables; of other
 * messages, the part after the last colon does. Text that no entry matches comes out as it went
 * in, so a reworded message needs its entry changed too.
 */
#include "report/cli/russian_messages.h"

#include <regex>
#include <utility>

namespace report {
namespace {

// Longer phrases first, so that a shorter one never takes a part of them.
const std::pair<const char*, const char*> kPhrases[] = {
    {"no rows; the table is laid out as --format csv writes it (--template gives one)",
     "нет строк; таблица составляется так, как её пишет --format csv (образец даёт --template)"},
    {"more than 100 rows; the table has one per load factor",
     "больше 100 строк; в таблице по строке на каждый коэффициент нагрузки"},
    {"larger than 16 MiB; not a circuit or variants file",
     "больше 16 МиБ; это не файл схемы или вариантов"},
    {" may be a decimal number a spreadsheet set to Russian made of the pair (it reads 2,10 as "
     "2.1 and saves 2,1); give the values in the columns line_R, line_X",
     " — возможно, пара чисел, которую таблица с русскими настройками прочла как десятичное "
     "число (2,10 как 2,1); запишите R и X линейного провода в отдельные столбцы"},
    {" may be a decimal number a spreadsheet set to Russian made of the pair (it reads 2,10 as "
     "2.1 and saves 2,1); give the values in the columns neutral_R, neutral_X",
     " — возможно, пара чисел, которую таблица с русскими настройками прочла как десятичное "
     "число (2,10 как 2,1); запишите R и X нейтрального провода в отдельные столбцы"},
    {"must not be 0; the source and the wires need all five values",
     "не может быть 0: источнику и проводам нужны все пять значений"},
    {"both branches are empty; give R, Xc or XL of at least one",
     "обе ветви пусты; задайте R, Xc или XL хотя бы одной"},
    {"an internal resistance needs a non-zero XL",
     "внутреннее сопротивление требует ненулевого XL"},
    {"the source and the wires are incomplete", "данные источника и проводов неполны"},
    {"a quote is opened and not closed", "кавычка открыта и не закрыта"},
    {"text after a closing quote", "текст после закрывающей кавычки"},
    {"more than 64 fields", "больше 64 полей"},
    {"empty; every row needs a name for its folder", "пусто; каждой строке нужно имя для её папки"},
    {" holds a character a folder name cannot have",
     " содержит символ, недопустимый в имени папки"},
    {"not UTF-8; save the file as CSV UTF-8", "не UTF-8; сохраните файл как CSV UTF-8"},
    {" is the summary's own name", " — имя самой сводки"},
    {"longer than 100 bytes", "длиннее 100 байт"},
    {" begins with ", " начинается с "},
    {" is not a number", " — не число"},
    {"values must be from 0 to ", "значения должны быть от 0 до "},
    {", the smallest non-zero value", ", наименьшего ненулевого значения"},
    {" is negative", " — отрицательное число"},
    {" is above ", " больше "},
    {" is below ", " меньше "},
    {"empty; a number is needed", "пусто; нужно число"},
    {" fields; the header has ", " полей, а в заголовке "},
    {" already", ""},
    {" is on line ", " уже есть в строке "},
    {"expected ", "ожидалось "},
    {" values ", " значения "},
    {", got ", ", получено "},
    {"not a regular file; left alone", "не обычный файл; оставлен как есть"},
    {"Not a directory", "это не папка"},
    {"Is a directory", "это папка"},
    {"No such file or directory", "нет такого файла или папки"},
    {"No space left on device", "нет места на диске"},
    {"Permission denied", "нет доступа"},
    {"File name too long", "слишком длинное имя файла"},
    {"Read-only file system", "файловая система только для чтения"},
    {"Disk quota exceeded", "превышена квота диска"},
    {"variant", "вариант"},
    {"emf E", "ЭДС E"},
    {"emf", "ЭДС"},
    {"z1, z2", "ветви Z1, Z2"},
    {"Rint", "Rвн"},
};

// The fields, as the packed cells ("line R") and the columns ("line_R")
// name them, and the line a message begins with.
const std::pair<const char*, const char*> kFields[] = {
    {R"(\bline (\d+):)", "строка $1:"},
    {R"(\bline[ _](R|X)\b)", "линейный провод $1"},
    {R"(\bneutral[ _](R|X)\b)", "нейтральный провод $1"},
    {R"(\bz([12])[ _](R|Xc|XL|Rвн)\b)", "ветвь Z$1 $2"},
    {R"(\bline\b)", "линейный провод"},
    {R"(\bneutral\b)", "нейтральный провод"},
    {R"(\bz([12])\b)", "ветвь Z$1"},
};

// Entries work in turn on the result of those before, so their order counts. The phrases go first:
// "z1, z2" becomes "ветви Z1, Z2" before the patterns could make a separate "ветвь" of each name.
std::string Translate(std::string text) {
  for (const auto& [english, russian] : kPhrases) {
    const std::string from = english;
    // The search starts again from the beginning of the changed text, so it ends only because no
    // Russian text contains its own English phrase. A new entry must keep to that.
    for (size_t at; (at = text.find(from)) != std::string::npos;)
      text.replace(at, from.size(), russian);
  }
  for (const auto& [pattern, russian] : kFields) {
    text = std::regex_replace(text, std::regex(pattern), russian);
  }
  return text;
}

}  // namespace

std::string InRussian(const std::string& message) {
  // A file that cannot be written: its path stays, the reason is put in
  // Russian.
  if (!std::regex_search(message, std::regex(R"(^line \d+: )"))) {
    // The last ": " parts the path from the reason, so a folder called "variant" keeps its name
    // though the phrases would change it: "out/a.html: Permission denied" gives "out/a.html: нет
    // доступа".
    const size_t colon = message.rfind(": ");
    if (colon == std::string::npos) return Translate(message);
    return message.substr(0, colon + 2) + Translate(message.substr(colon + 2));
  }
  // Quoted parts are the user's text and stay.
  std::string out;
  size_t from = 0;
  while (from < message.size()) {
    const size_t open = message.find('\'', from);
    if (open == std::string::npos) break;
    const size_t close = message.find('\'', open + 1);
    // An apostrophe without a partner, as in "summary's own name", opens no quoted part; the rest
    // is translated in one piece below, so that the phrase is still found whole.
    if (close == std::string::npos) break;
    out += Translate(message.substr(from, open - from));
    out.append(message, open, close + 1 - open);
    from = close + 1;
  }
  return out + Translate(message.substr(from));
}

}  // namespace report
