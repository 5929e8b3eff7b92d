/*
 * Converts between code pages, Jet 4 text, UTF-16 and UTF-8. CodePageDecoder keeps one iconv
 * descriptor per object and resets its state on every call, while EncodeCodePage opens and closes
 * one per call. The UTF-16 and Jet 4 routines decode by hand and write through AppendCodePoint.
 */
#include "store/TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace platform::store {

namespace {

// Maps the number to an iconv charset name; for example, 1250 becomes "CP1250".
std::string CharsetName(int codePage) {
  if (codePage == 936) return "GBK";
  if (codePage == 0) return "CP1252";
  return "CP" + std::to_string(codePage);
}

// Writes one code point as UTF-8 in one to four bytes. For example, U+00E9 gives 0xC0|(0xE9>>6) =
// 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void AppendCodePoint(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

CodePageDecoder::CodePageDecoder(int codePage) {
  iconv_t cd = iconv_open("UTF-8", CharsetName(codePage).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-8", "CP1252");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot decode text");
  cd_ = cd;
}

CodePageDecoder::~CodePageDecoder() {
  iconv_close(static_cast<iconv_t>(cd_));
}

std::string CodePageDecoder::Decode(std::string_view bytes) {
  std::string out;
  bool ascii = true;
  // Bytes that are all below 0x80 are returned as they are, without going through iconv.
  for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::string(bytes);
  iconv_t cd = static_cast<iconv_t>(cd_);
  // Resets the descriptor's conversion state, so partial state from a previous call does not carry
  // into this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (rc == static_cast<std::size_t>(-1)) {
      // E2BIG only means the 1024-byte buffer filled. Its contents were already appended above, so
      // the loop simply converts on from where iconv stopped.
      if (errno == E2BIG) continue;
      // Invalid or cut-off sequence: mark it and go on with the next byte.
      AppendCodePoint(kReplacement, out);
      // Skips one byte and resets the state before converting again, so the loop always advances.
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

std::string EncodeCodePage(int codePage, std::string_view utf8) {
  iconv_t cd = iconv_open(CharsetName(codePage).c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot encode text");
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  // Any failure, including a character the code page lacks, throws; encoding makes no replacement.
  if (rc == static_cast<std::size_t>(-1))
    throw std::runtime_error("text cannot be written in code page " + std::to_string(codePage));
  out.resize(out.size() - outLeft);
  return out;
}

void AppendUtf16AsUtf8(const std::uint8_t* data, std::size_t units, std::string& out) {
  for (std::size_t i = 0; i < units; ++i) {
    char32_t c = static_cast<char32_t>(data[2 * i] | (data[2 * i + 1] << 8));
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
      const char32_t low = static_cast<char32_t>(data[2 * i + 2] | (data[2 * i + 3] << 8));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // A high surrogate followed by a low one combines. For example, D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      } else {
        c = kReplacement;
      }
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendCodePoint(c, out);
  }
}

std::string DecodeJet4Text(const std::uint8_t* data, std::size_t size) {
  std::string out;
  out.reserve(size);
  // Without the leading FF FE mark the bytes are taken as plain UTF-16LE, and an odd last byte is
  // dropped by the halving.
  if (size < 2 || data[0] != 0xFF || data[1] != 0xFE) {
    AppendUtf16AsUtf8(data, size / 2, out);
    return out;
  }
  bool compressed = true;
  std::size_t i = 2;
  while (i < size) {
    // A 00 byte only toggles the mode and writes nothing. Decoding starts in one-byte mode, where
    // each byte is taken as the code point of the same value.
    if (data[i] == 0) {
      compressed = !compressed;
      ++i;
    } else if (compressed) {
      AppendCodePoint(data[i], out);
      ++i;
    } else if (size - i >= 2) {
      // Collect the run of two-byte characters up to the next switch so surrogate pairs stay
      // together.
      std::size_t j = i;
      while (size - j >= 2 && data[j] != 0) j += 2;
      AppendUtf16AsUtf8(data + i, (j - i) / 2, out);
      i = j;
    } else {
      // A single byte left over in two-byte mode cannot form a character and is dropped.
      break;
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    char32_t c = 0;
    int extra = 0;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      extra = 3;
    } else {
      throw std::runtime_error("invalid UTF-8");
    }
    if (i + static_cast<std::size_t>(extra) >= utf8.size())
      throw std::runtime_error("invalid UTF-8");
    for (int k = 1; k <= extra; ++k) {
      const auto cont = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((cont & 0xC0) != 0x80) throw std::runtime_error("invalid UTF-8");
      c = (c << 6) | (cont & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    // Code points above U+FFFF are split into a surrogate pair. For U+1F600, subtracting 0x10000
    // gives 0xF600, yielding 0xD800+0x3D and 0xDC00+0x200.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

}  // namespace platform::store
