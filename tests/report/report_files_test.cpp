// Output files that appear whole or not at all, pictures drawn as PNG and
// PDF, and the HTML report's make-up.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "report/cli/options.h"
#include "report/cli/output_files.h"
#include "report/cli/render.h"
#include "report/core/html_report.h"
#include "report/core/phasor_diagrams.h"
#include "report/core/pictures.h"
#include "report/core/solution.h"
#include "report/core/tables.h"
#include "tests/report/worked_example.h"

// Fontconfig, under librsvg, keeps its font cache until the process ends;
// LeakSanitizer would count that as a leak of every test that draws a PNG.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using report_tests::WorkedExample;
using report_tests::WorkedExampleCircuit;

namespace fs = std::filesystem;

// The build tree's renderer, which this program does not sit beside.
const bool kRendererChosen = (report::UseRendererAt(THREEPHASE_RENDERER), true);

// Gives each test an empty directory of its own, removed afterwards. Because nothing else is in
// it, Names can be compared with an exact set, and a temporary file left behind by a write shows
// up as an extra name.
class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "report-files-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs the string's own buffer. If it
    // fails, the fatal assertion keeps the test body from running, and dir is set only after
    // success.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  // Binary, so the bytes compare as written. A file that cannot be opened reads as an empty
  // string.
  std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::set<std::string> Names() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }
  fs::path dir;
};

using AtomicWrite = ScratchDir;

TEST_F(AtomicWrite, NewAndReplacedFilesAppearWholeWithNothingBeside) {
  const std::string path = (dir / "tables.csv").string();
  std::string error;
  ASSERT_TRUE(report::WriteFileAtomic(path, "first", error)) << error;
  ASSERT_TRUE(report::WriteFileAtomic(path, "second, longer", error)) << error;
  EXPECT_EQ(Read(path), "second, longer");
  EXPECT_EQ(Names(), std::set<std::string>{"tables.csv"});
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The process's mask can only be read by setting another, so it is set to 0 and put back at
  // once. With a mask of 022 the expected mode is 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask)
      << "the mode a plain new file gets, not mkstemp's 0600";
}

// A link that was followed would have the report overwrite a file elsewhere. The name itself has
// to become a regular file, with the link's target unchanged.
TEST_F(AtomicWrite, ASymbolicLinkUnderTheNameIsReplacedNotWrittenThrough) {
  const fs::path target = dir / "elsewhere.txt";
  { std::ofstream(target) << "keep me"; }
  fs::create_symlink(target, dir / "report.html");
  std::string error;
  ASSERT_TRUE(report::WriteFileAtomic((dir / "report.html").string(), "<html>", error)) << error;
  EXPECT_FALSE(fs::is_symlink(dir / "report.html"));
  EXPECT_EQ(Read(dir / "report.html"), "<html>");
  EXPECT_EQ(Read(target), "keep me");
}

TEST_F(AtomicWrite, EachFailureNamesTheFileAndTheReasonAndLeavesNothing) {
  // Opening a pipe for writing waits until someone reads it, so a plain open would hang here; the
  // call must notice the pipe and refuse.
  ASSERT_EQ(::mkfifo((dir / "pipe.svg").c_str(), 0600), 0);
  fs::create_directory(dir / "folder.svg");
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {(dir / "missing" / "a.svg").string(),
       (dir / "missing" / "a.svg").string() + ": No such file or directory"},
      {(dir / "folder.svg").string(), (dir / "folder.svg").string() + ": Is a directory"},
      {(dir / "pipe.svg").string(),
       (dir / "pipe.svg").string() + ": not a regular file; left alone"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(report::WriteFileAtomic(c.path, "data", error)) << c.path;
    EXPECT_EQ(error, c.message);
  }
  // The two obstacles are still there, no temporary file is left, and the missing folder was not
  // created on the way.
  EXPECT_EQ(Names(), (std::set<std::string>{"folder.svg", "pipe.svg"}));
}

// A failed replacement must leave the name with its former contents: after the cut write the file
// still reads "old", and no partial file stands beside it.
TEST_F(AtomicWrite, AWriteCutShortLeavesNeitherAPartNorTheOldFile) {
  const std::string path = (dir / "curves.svg").string();
  std::string error;
  ASSERT_TRUE(report::WriteFileAtomic(path, "old", error));
  // A file size limit stands in for a full disk: write fails half-way.
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // Passing the size limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
  // write fail with the "File too large" error that the test expects.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
  // back without privileges.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked only after the limit and the handler are restored, so that the
  // limit cannot also cut short what the test run itself writes to a file.
  const bool written = report::WriteFileAtomic(path, std::string(100000, 'x'), error);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(written);
  EXPECT_EQ(error, path + ": File too large");
  EXPECT_EQ(Read(path), "old");
  EXPECT_EQ(Names(), std::set<std::string>{"curves.svg"});
}

// A regular file where a folder is wanted is an error that names it, while missing parents are
// created along with the last folder.
TEST_F(AtomicWrite, AFolderThatIsAFileIsNamed) {
  { std::ofstream(dir / "plots") << "x"; }
  std::string error;
  EXPECT_FALSE(report::MakeDirectories((dir / "plots").string(), error));
  EXPECT_EQ(error, (dir / "plots: Not a directory").string());
  EXPECT_TRUE(report::MakeDirectories((dir / "a" / "b").string(), error)) << error;
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b"));
}

uint32_t Big32(const std::string& s, size_t at) {
  uint32_t v = 0;
  // PNG stores numbers with the high byte first: 00 00 2E 23 is 11811. The cast to unsigned char
  // matters where char is signed, as a byte of 0x80 or more would otherwise set all the higher
  // bits.
  for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

TEST(RenderSvg, PngAtTheStatedResolutionAndPdfOfTheSameSize) {
  const auto s = WorkedExample();
  const std::string svg = report::VoltageDiagram(s.rows[2]);
  std::string png, error;
  ASSERT_TRUE(report::RenderSvg(svg, report::ImageFormat::Png, 300, png, error)) << error;
  // 33 bytes are the 8 of the signature and the 25 of the IHDR chunk, the part that holds the
  // size.
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // The SVG's size is in millimetres; a renderer takes 96 CSS pixels to
  // the inch.
  std::smatch size;
  ASSERT_TRUE(std::regex_search(
      svg, size, std::regex(R"re(<svg [^>]*width="([\d.]+)mm" height="([\d.]+)mm")re")));
  const double width = std::stod(size[1]), height = std::stod(size[2]);
  // The width is at byte 16, after the signature and the chunk's length and type. A part of a
  // pixel takes a whole one: 160 mm at 300 dpi would be 1889.76, so 1890. The 1e-6 keeps a
  // rounding error from adding a pixel to a size that is already whole.
  EXPECT_EQ(Big32(png, 16), static_cast<uint32_t>(std::ceil(width / 25.4 * 300 - 1e-6)));
  EXPECT_EQ(Big32(png, 20), static_cast<uint32_t>(std::ceil(height / 25.4 * 300 - 1e-6)));
  // The chunk right after IHDR starts at 33 with its length; its type is at 37, the two densities
  // at 41 and 45, the unit at 49 and the CRC at 50.
  EXPECT_EQ(png.substr(37, 4), "pHYs");
  // 300 / 0.0254 is 11811.02, stored as a whole number.
  EXPECT_EQ(Big32(png, 41), 11811u) << "300 dots per inch in dots per metre";
  // Unit 1 means that the densities are per metre.
  EXPECT_EQ(png[49], 1);
  // The chunk's CRC, as any PNG reader checks it.
  uint32_t crc = 0xFFFFFFFFu;
  // The CRC covers the chunk's type and data but not its length: 4 + 9 bytes, from 37 up to 49.
  // Its final step inverts the bits, hence the ~ in the comparison.
  for (size_t i = 37; i < 50; ++i) {
    crc ^= static_cast<unsigned char>(png[i]);
    for (int b = 0; b < 8; ++b) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  EXPECT_EQ(Big32(png, 50), ~crc);

  std::string pdf;
  ASSERT_TRUE(report::RenderSvg(svg, report::ImageFormat::Pdf, 150, pdf, error)) << error;
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  std::smatch box;
  ASSERT_TRUE(
      std::regex_search(pdf, box, std::regex(R"re(/MediaBox \[ 0 0 ([\d.]+) ([\d.]+) \])re")));
  // PDF pages are measured in points, 72 to the inch, so the 150 dpi passed in must not change the
  // page size.
  EXPECT_NEAR(std::stod(box[1]), width / 25.4 * 72, 0.01);
  EXPECT_NEAR(std::stod(box[2]), height / 25.4 * 72, 0.01);

  std::string same;
  ASSERT_TRUE(report::RenderSvg(svg, report::ImageFormat::Svg, 150, same, error));
  EXPECT_EQ(same, svg);
}

TEST(RenderSvg, EveryPictureFitsAnA4TextColumnAtItsRecordedSize) {
  const auto s = WorkedExample();
  for (const auto& [name, svg] : report::Pictures(s, {3})) {
    std::smatch size;
    ASSERT_TRUE(std::regex_search(svg, size, std::regex(R"re(<svg [^>]*width="([\d.]+)mm")re")));
    EXPECT_LE(std::stod(size[1]), 160) << name;
    // Pixels are whole and so are the dots per metre, and both roundings weigh more at low
    // resolutions: at 36 dpi one pixel is 0.7 mm. The recorded width must stay within 160 mm all
    // the same.
    for (const int dpi : {36, 97, 150}) {
      std::string png, error;
      ASSERT_TRUE(report::RenderSvg(svg, report::ImageFormat::Png, dpi, png, error)) << error;
      // Pixels over the dots per metre of pHYs: metres wide.
      EXPECT_LE(Big32(png, 16) / static_cast<double>(Big32(png, 41)), 0.16) << name << " " << dpi;
    }
    std::string pdf, error;
    ASSERT_TRUE(report::RenderSvg(svg, report::ImageFormat::Pdf, 150, pdf, error)) << error;
    std::smatch box;
    ASSERT_TRUE(std::regex_search(pdf, box, std::regex(R"re(/MediaBox \[ 0 0 ([\d.]+))re")));
    // Points to inches to centimetres.
    EXPECT_LE(std::stod(box[1]) / 72 * 2.54, 16) << name;
  }
}

// The bytes of the report's earlier PNG files for these RGB rows: libpng's
// zlib stream at level 6, each row by the Sub filter, and the strategy
// libpng takes for filtered rows.
size_t ZlibLevel6Sub(const std::vector<unsigned char>& rgb, size_t width) {
  const size_t row = 3 * width;
  std::vector<unsigned char> filtered;
  for (size_t at = 0; at < rgb.size(); at += row) {
    // Each row starts with the number of its filter; 1 is Sub.
    filtered.push_back(1);
    // Sub stores the difference from the same colour of the pixel to the left, three bytes back,
    // modulo 256: 10 after 20 becomes 246. The first pixel has no neighbour and is stored as it
    // is.
    for (size_t i = 0; i < row; ++i)
      filtered.push_back(static_cast<unsigned char>(rgb[at + i] - (i >= 3 ? rgb[at + i - 3] : 0)));
  }
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, 15, 8, Z_FILTERED) != Z_OK) return 0;
  // The bound covers the worst case for this stream, so a single deflate call with Z_FINISH can
  // complete and no loop is needed.
  std::vector<unsigned char> out(deflateBound(&z, static_cast<uLong>(filtered.size())));
  z.next_in = filtered.data();
  z.avail_in = static_cast<uInt>(filtered.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
  // Read before deflateEnd releases the stream's state.
  const size_t size = z.total_out;
  deflateEnd(&z);
  // 0 stands for failure; the caller asserts against it, as it would make the limit meaningless.
  return done ? size : 0;
}

TEST(RenderSvg, PngNoMoreThanHalfAgainTheEarlierFiles) {
  const auto s = WorkedExample();
  for (const auto& [name, svg] : report::Pictures(s, {3})) {
    // A very small and a very large picture: in the small one the fixed chunks are a larger share
    // of the file, in the large one the pixel data decides.
    for (const int dpi : {36, 600}) {
      SCOPED_TRACE(name + " at " + std::to_string(dpi) + " dpi");
      std::string png, error;
      ASSERT_TRUE(report::RenderSvg(svg, report::ImageFormat::Png, dpi, png, error)) << error;
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
      image.format = PNG_FORMAT_RGB;
      std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
      ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
      // Computed from the pixels decoded out of the file under test, so both sizes are for the
      // same picture.
      const size_t earlier = ZlibLevel6Sub(rgb, image.width);
      ASSERT_GT(earlier, 0u);
      // Beside the zlib stream, the same chunks: signature, IHDR, pHYs,
      // IDAT's and IEND's length, type and CRC.
      EXPECT_LE(png.size(), (earlier + 8 + 25 + 21 + 12 + 12) * 3 / 2);
    }
  }
}

// The g element and the document are never closed, so the XML is not well formed. Only the fixed
// start of the message is compared, not the detail after the colon.
TEST(RenderSvg, ADrawingThatCannotBeReadIsAnError) {
  std::string out, error;
  EXPECT_FALSE(report::RenderSvg("<svg xmlns=\"http://www.w3.org/2000/svg\"><g>",
                                 report::ImageFormat::Png, 96, out, error));
  EXPECT_EQ(error.substr(0, 27), "the drawing cannot be read:");
}

TEST(HtmlReport, SelfContainedWithEveryTableAndPictureOnce) {
  const report::Circuit c = WorkedExampleCircuit();
  const auto s = report::Solve(c);
  // Row numbers count from 1; these three are the load factors 0, 1 and 10.
  const std::vector<int> beta_rows = {1, 3, 12};
  const std::string html =
      report::HtmlReport(c, s, beta_rows, "Вариант <7> & Co", report::Pictures(s, beta_rows));
  // The title is user text and must be escaped, or its angle brackets would be read as a tag.
  EXPECT_NE(html.find("<title>Вариант &lt;7&gt; &amp; Co</title>"), std::string::npos);
  EXPECT_EQ(html.find("class=\"whose\""), std::string::npos) << "no title block for nobody";
  // Whose it is heads the first page and names the document.
  const std::string named = report::HtmlReport(
      c, s, beta_rows, "Цепь", report::Pictures(s, beta_rows), {"Иванов <И.>", "ЭЛ-21", "7 & 8"});
  // The owner is passed as student, group, variant, while the document's title puts the variant
  // first and the heading given to the call last.
  EXPECT_NE(named.find("<title>Вариант 7 &amp; 8 · Иванов &lt;И.&gt; · ЭЛ-21 — Цепь</title>"),
            std::string::npos);
  EXPECT_NE(named.find("<table class=\"whose\"><tr><th>Студент</th><td>Иванов &lt;И.&gt;</td>"
                       "<th>Группа</th><td>ЭЛ-21</td><th>Вариант</th><td>7 &amp; 8</td></tr>"
                       "</table>\n<h1>Цепь</h1>"),
            std::string::npos);
  // Nothing to fetch: the only addresses are XML namespaces, which name
  // and load nothing.
  const std::regex address(R"((https?|ftp)://[^"]*)");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), address);
       it != std::sregex_iterator(); ++it) {
    // rfind with position 0 can match only at the start, so this asks whether the address begins
    // with that prefix.
    EXPECT_EQ(it->str().rfind("http://www.w3.org/", 0), 0u) << it->str();
  }
  for (const char* outside : {"<link", "<script", "<img", "@import", "<?xml"}) {
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
  auto count = [&html](const std::string& what) {
    size_t n = 0;
    for (size_t at = html.find(what); at != std::string::npos; at = html.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<table class=\"results\">"), 4u);
  // Two curves, two diagrams for each of the three rows and one circuit make 9.
  EXPECT_EQ(count("<svg"), 2u + 2u * 3u + 1u);  // the curves, the diagrams, the circuit
  // The circuit drawn on the first page, before the tables; then a page
  // of working for each load factor shown, after the diagrams.
  EXPECT_LT(html.find("id=\"circuit\""), html.find("<table class=\"results\">"));
  EXPECT_EQ(count("<section class=\"working-page\">"), 3u);
  // The first page of working is compared with the last current diagram, so the working has to
  // follow all of those diagrams.
  EXPECT_GT(html.find("Ход решения, β = 0"), html.rfind("id=\"vectors-currents-beta-"));
  EXPECT_GT(count("<mfrac>"), 3u * 5u);
  for (const char* beta : {"0", "1", "10"}) {
    EXPECT_EQ(count(std::string("id=\"vectors-voltages-beta-") + beta + "\""), 1u) << beta;
  }
  // Every table row as the screen shows it.
  for (int p = 0; p < report::kPageCount; ++p) {
    // Rows are numbered from 1 to 12 here too. Each is rebuilt from the cells PageRow gives and
    // must occur exactly once, so a row left out, printed twice or formatted differently fails.
    for (int k = 1; k <= 12; ++k) {
      std::string row = "<tr>";
      for (const auto& cell : report::PageRow(s, p, k)) row += "<td>" + cell + "</td>";
      EXPECT_EQ(count(row + "</tr>"), 1u) << row;
    }
  }
  // Nine drawings on one page, every id still one of a kind.
  const std::regex id(R"( id="([^"]*)\")");
  // The set drops repeats while the counter does not, so equal totals mean that no id occurs
  // twice. A repeated id would let a reference in one drawing pick up an element of another.
  std::set<std::string> ids;
  size_t ids_seen = 0;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), id); it != std::sregex_iterator();
       ++it) {
    ids.insert((*it)[1]);
    ++ids_seen;
  }
  EXPECT_GT(ids_seen, 8u);
  EXPECT_EQ(ids.size(), ids_seen);
}

// A capacitive load: every impedance has a negative reactance, and phase
// A's is the open phase's stand-in at β → 0.
TEST(HtmlReport, ImpedancesAndDiagramHeadingsSayWhatTheyAre) {
  report::Circuit c;
  c.emf = 100;
  c.line = {1, 1};
  c.neutral = {2, 1};
  c.z1 = {12, 20, 0, 0};
  const auto s = report::Solve(c);
  const std::vector<int> beta_rows = {1, 3, 12};
  const std::string html =
      report::HtmlReport(c, s, beta_rows, "Вариант 3", report::Pictures(s, beta_rows));
  // Z2 is absent, so the parallel pair equals Z1. Adding the line's 1 + j1 to 14 − j20 gives 15 −
  // j19.
  for (const char* row :
       {"<td class=\"name\">Z1</td><td>14 − j20</td>", "<td class=\"name\">Z2</td><td>разрыв</td>",
        "<td class=\"name\">Zф = Z1 ∥ Z2 (фазы B и C)</td><td>14 − j20</td>",
        "<td class=\"name\">Zф + Zл</td><td>15 − j19</td>"}) {
    EXPECT_NE(html.find(row), std::string::npos) << row;
  }
  std::vector<std::string> headings;
  // [^<]* stops at any tag, so the subscript A needs its optional group for such headings to match
  // whole.
  const std::regex heading("<h2>Векторные диаграммы[^<]*(<sub>A</sub>[^<]*)?</h2>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), heading);
       it != std::sregex_iterator(); ++it) {
    headings.push_back(it->str());
  }
  // Phase A's load is divided by β before the line is added: at β = 10, 14 − j20 becomes 1.4 − j2,
  // and with 1 + j1 that makes 2.4 − j1. At β = 0 the quotient has no finite value, so the heading
  // speaks of an open phase.
  EXPECT_EQ(headings, (std::vector<std::string>{
                          "<h2>Векторные диаграммы, β = 0; Z<sub>A</sub> → ∞ (β → 0, фаза A "
                          "разомкнута)</h2>",
                          "<h2>Векторные диаграммы, β = 1; Z<sub>A</sub> = 15 − j19 Ом</h2>",
                          "<h2>Векторные диаграммы, β = 10; Z<sub>A</sub> = 2.4 − j1 Ом</h2>",
                      }));
}

TEST(HtmlReport, InlineSvgPrefixesIdsAndWhatRefersToThem) {
  const std::string svg =
      "<?xml version=\"1.0\"?>\n<svg><defs><marker id=\"head\"/></defs>"
      "<line marker-end=\"url(#head)\"/><use href=\"#head\"/></svg>\n";
  // The id and both kinds of reference, url(#...) and href, must take the prefix together, or the
  // line would lose its marker. The XML declaration goes as well, since it may stand only at the
  // start of a document and not inside a page.
  EXPECT_EQ(report::InlineSvg(svg, "f1"),
            "<svg><defs><marker id=\"f1-head\"/></defs><line marker-end=\"url(#f1-head)\"/>"
            "<use href=\"#f1-head\"/></svg>\n");
}

}  // namespace
