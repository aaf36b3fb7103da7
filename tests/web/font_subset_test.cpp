// The browser build ships its font cut down to ASCII (web/subset_font.py): the text it bakes from
// the cut font must be exactly what the full font gives.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Binary mode keeps the bytes unchanged. A file that can't be opened gives an empty vector, not an
// error.
std::vector<unsigned char> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Buffers sized for one bake: a byte per pixel of a 512 by 512 atlas, and 95 characters.
struct Baked {
  std::vector<unsigned char> atlas = std::vector<unsigned char>(512 * 512);
  std::vector<stbtt_bakedchar> chars = std::vector<stbtt_bakedchar>(95);
  // Rows of the atlas in use when everything fits; zero or negative when some characters did not.
  int rows = 0;
};

// Bakes 95 characters from code 32, so the last is 126, the end of printable ASCII.
Baked bake(const std::vector<unsigned char>& ttf) {
  Baked b;
  b.rows = stbtt_BakeFontBitmap(ttf.data(), 0, 48.0f, b.atlas.data(), 512, 512, 32, 95, b.chars.data());
  return b;
}

// Returns 0 only when the script succeeds. Its error output is dropped because one test makes it
// fail on purpose. The quotes let paths hold spaces, but not a single quote.
int subset(const std::string& in, const std::string& out) {
  std::string cmd = "python3 '" TT_SOURCE_DIR "/web/subset_font.py' '" + in + "' '" + out + "' 2>/dev/null";
  return std::system(cmd.c_str());
}

TEST(WebFont, CutFontBakesAsciiExactlyLikeTheFullOne) {
  for (const char* name : {"DejaVuSans-Bold.ttf", "DejaVuSans.ttf"}) {
    std::string full = std::string("/usr/share/fonts/truetype/dejavu/") + name;
    std::string cut = std::string(TT_BINARY_DIR) + "/subset-" + name;
    ASSERT_EQ(subset(full, cut), 0) << name;
    std::vector<unsigned char> fullTtf = readFile(full), cutTtf = readFile(cut);
    EXPECT_LT(cutTtf.size() * 5, fullTtf.size()) << name << " should shrink to well under a fifth";
    Baked a = bake(fullTtf), b = bake(cutTtf);
    ASSERT_GT(a.rows, 0) << name;
    EXPECT_EQ(a.rows, b.rows) << name;
    EXPECT_EQ(a.atlas, b.atlas) << name;
    for (size_t i = 0; i < a.chars.size(); ++i) {
      // Compared one by one so a failure names the character: i = 33 gives code 65, "A".
      EXPECT_EQ(a.chars[i].x0, b.chars[i].x0) << name << " char " << char(32 + i);
      EXPECT_EQ(a.chars[i].xadvance, b.chars[i].xadvance) << name << " char " << char(32 + i);
    }
  }
}

TEST(WebFont, SomethingThatIsNotAFontIsRefused) {
  std::string out = std::string(TT_BINARY_DIR) + "/subset-not-a-font.ttf";
  // First a file that exists but is no font, then a path that doesn't exist.
  EXPECT_NE(subset(TT_SOURCE_DIR "/web/index.html", out), 0);
  EXPECT_NE(subset(TT_SOURCE_DIR "/does/not/exist.ttf", out), 0);
}

}  // namespace
