// A class file in columns, the older packed form, and the files a
// spreadsheet set to Russian saves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/cli/batch.h"
#include "report/cli/circuit_input.h"
#include "report/cli/class_file.h"
#include "report/cli/russian_messages.h"

namespace {

// A file that fails as a whole is reported here without ending the test, so callers assert the
// size before they index. A single bad row is no such failure: it comes back as a variant with its
// own error set.
std::vector<report::Variant> Read(const std::string& text) {
  std::vector<report::Variant> v;
  std::string error;
  EXPECT_TRUE(report::ReadVariants(text, v, error)) << error;
  return v;
}

std::vector<report::Variant> ReadFixture(const std::string& name) {
  std::string text, error;
  EXPECT_TRUE(report::ReadWholeFile(std::string(CLASS_FILES_DIR) + "/" + name, text, error))
      << error;
  return Read(text);
}

// Compared exactly, with no tolerance, since both sides come from the same decimal texts. An
// absent z2 has to equal another absent one, as the fixtures' second row needs.
bool SameCircuit(const report::Circuit& a, const report::Circuit& b) {
  return a.emf == b.emf && a.line == b.line && a.neutral == b.neutral && a.z1 == b.z1 &&
         a.z2 == b.z2;
}

TEST(ClassFile, LibreOfficeInRussianGivesBackTheSameClass) {
  const auto typed = ReadFixture("class.csv");
  const auto saved = ReadFixture("class-libreoffice-ru.csv");
  // Both sizes must hold before the loop, which indexes the two lists side by side.
  ASSERT_EQ(typed.size(), 3u);
  ASSERT_EQ(saved.size(), typed.size());
  for (size_t i = 0; i < typed.size(); ++i) {
    EXPECT_EQ(typed[i].error, "") << i;
    EXPECT_EQ(saved[i].error, "") << i;
    EXPECT_EQ(saved[i].warning, "") << i;
    EXPECT_EQ(saved[i].name, typed[i].name);
    EXPECT_EQ(saved[i].student, typed[i].student);
    EXPECT_EQ(saved[i].group, typed[i].group);
    EXPECT_TRUE(SameCircuit(saved[i].circuit, typed[i].circuit)) << i;
  }
  // The comma inside the name must stay in the name and not split the field.
  EXPECT_EQ(typed[1].student, "Петрова, А.");
  EXPECT_EQ(typed[0].circuit.line[1], 10);
  EXPECT_EQ(typed[0].circuit.neutral[0], 0.5f);
  EXPECT_EQ(typed[1].circuit.line[0], 0.25f);
  EXPECT_TRUE(report::IsAbsent(typed[1].circuit.z2));  // its four cells empty
  EXPECT_EQ(typed[2].circuit.z1[2], 12.5f);
}

// A packed cell such as R,X looks just like a number with a decimal comma, so a lost trailing zero
// cannot be told from the text alone. Where the pair is not a possible circuit the row is refused;
// where it is, the row is solved and carries a warning.
TEST(ClassFile, APairASpreadsheetTookForADecimalIsNamed) {
  const auto v = ReadFixture("packed-libreoffice-ru.csv");
  ASSERT_EQ(v.size(), 3u);
  // "0,5" was the pair 0,5 and is still: refused, with the likely cause.
  EXPECT_EQ(v[0].error,
            "line 2: neutral R: must not be 0; the source and the wires need all five values; "
            "'0,5' may be a decimal number a spreadsheet set to Russian made of the pair (it reads "
            "2,10 as 2.1 and saves 2,1); give the values in the columns neutral_R, neutral_X");
  // "1,20" came back as "1,2": solved, and told.
  EXPECT_EQ(v[1].error, "");
  // X is 2, not 20: the value is taken as it stands in the file and not repaired.
  EXPECT_EQ(v[1].circuit.line[1], 2);
  EXPECT_EQ(v[1].warning,
            "line 3: line: '1,2' may be a decimal number a spreadsheet set to Russian made of the "
            "pair (it reads 2,10 as 2.1 and saves 2,1); give the values in the columns line_R, "
            "line_X");
  // A four-value cell is text to a spreadsheet and comes back whole.
  EXPECT_EQ(v[2].circuit.z1[2], 12.5f);
  EXPECT_EQ(v[2].circuit.z2[0], 30);
}

TEST(ClassFile, TheOldPackedFormInACommaFileIsReadAsBefore) {
  const auto v = Read(
      "variant,emf,line,neutral,z1,z2\n"
      "a,127,\"2,10\",\"0.5,1\",\"20,0,15,0.8\",\n");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].error, "");
  EXPECT_EQ(v[0].warning, "");  // quoted in a ',' file: no spreadsheet took it for a number
  // The quoted cell 2,10 is split into R = 2 and X = 10, so the zero that a decimal reading would
  // drop is kept.
  EXPECT_EQ(v[0].circuit.line[1], 10);
  EXPECT_EQ(v[0].circuit.neutral[0], 0.5f);
  EXPECT_EQ(v[0].circuit.z1[3], 0.8f);
}

// With ';' between the fields a comma is free to be the decimal mark, and a point is still
// accepted beside it: the first row has 0,25 and 1.5. The text also starts with a UTF-8 byte order
// mark and ends its lines in CRLF, neither of which may reach a column name or a value.
TEST(ClassFile, ASemicolonFileTakesADecimalComma) {
  const auto v = Read(
      "\xEF\xBB\xBF"
      "student;emf;line_R;line_X;neutral_R;neutral_X;z1_R;z1_Xc;z1_XL;z1_Rint\r\n"
      "Иванов;127,5;0,25;1.5;2;1;10;;;\r\n"
      "Петров;127;0,25;1,5,0;2;1;10;;;\r\n"
      "Сидоров;127;;1;2;1;10;;;\r\n");
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].error, "");
  EXPECT_EQ(v[0].name, "01");  // numbered without a variant column
  EXPECT_EQ(v[0].student, "Иванов");
  EXPECT_EQ(v[0].circuit.emf, 127.5f);
  EXPECT_EQ(v[0].circuit.line[0], 0.25f);
  EXPECT_EQ(v[0].circuit.line[1], 1.5f);
  // The header has no z2 columns at all, which counts as absent just as empty cells do.
  EXPECT_TRUE(report::IsAbsent(v[0].circuit.z2));
  EXPECT_EQ(v[1].error, "line 3: line_X: '1,5,0' is not a number");
  // An empty cell is an error for the wires, while the empty z1 cells of the first row were
  // accepted.
  EXPECT_EQ(v[2].error, "line 4: line_R: empty; a number is needed");
}

TEST(ClassFile, WrittenInColumnsItReadsBack) {
  report::ClassRow row{"В07", "Ким, Д.", "", {}};
  row.circuit.emf = 220;
  row.circuit.line = {0.5f, 2};
  // 0.4 has no exact binary form, so the written text must carry enough digits to give back the
  // same float.
  row.circuit.neutral = {3, 0.4f};
  row.circuit.z1 = {20, 10, 30, 2};
  const auto v = Read(report::ClassFileText({row}));
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].error, "");
  EXPECT_EQ(v[0].name, "В07");
  EXPECT_EQ(v[0].student, "Ким, Д.");
  EXPECT_TRUE(SameCircuit(v[0].circuit, row.circuit));
}

}  // namespace

namespace {

TEST(ClassFile, IndexMessagesAreRussianAndTheUsersTextKept) {
  struct Case {
    const char* english;
    const char* russian;
  };
  const Case cases[] = {
      {"line 3: emf E: 1000 is above 999; values must be from 0 to 999",
       "строка 3: ЭДС E: 1000 больше 999; значения должны быть от 0 до 999"},
      {"line 4: variant: 'line 2' is on line 2 already",
       "строка 4: вариант: 'line 2' уже есть в строке 2"},
      {"line 5: z1 Rint: an internal resistance needs a non-zero XL",
       "строка 5: ветвь Z1 Rвн: внутреннее сопротивление требует ненулевого XL"},
      {"line 6: neutral_X: 'abc' is not a number",
       "строка 6: нейтральный провод X: 'abc' — не число"},
      {"line 7: line: expected 2 values R,X, got '1'",
       "строка 7: линейный провод: ожидалось 2 значения R,X, получено '1'"},
      {"out/the line/v02: Not a directory", "out/the line/v02: это не папка"},
  };
  for (const auto& c : cases) EXPECT_EQ(report::InRussian(c.english), c.russian);
}

}  // namespace
