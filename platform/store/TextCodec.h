#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::store {

// Converts bytes of a Windows code page to UTF-8 through iconv. Bytes that are not valid in the
// code page become U+FFFD, so a damaged text never stops a scan.
class CodePageDecoder {
 public:
  // 936 is GBK; other numbers are taken as "CP<n>"; 0 means the Western code page 1252.
  explicit CodePageDecoder(int codePage);
  ~CodePageDecoder();
  CodePageDecoder(const CodePageDecoder&) = delete;
  CodePageDecoder& operator=(const CodePageDecoder&) = delete;

  std::string Decode(std::string_view bytes);

 private:
  void* cd_;
};

// UTF-8 into a code page, for writers of test files; throws std::runtime_error on a character
// the code page cannot hold.
std::string EncodeCodePage(int codePage, std::string_view utf8);

// UTF-16LE code units (Jet 4 text) into UTF-8; an unpaired surrogate becomes U+FFFD.
void AppendUtf16AsUtf8(const std::uint8_t* data, std::size_t units, std::string& out);
// Jet 4 text: UTF-16LE, or the "compressed" form that starts with FF FE and switches between
// one byte per character and two at every 00 byte.
std::string DecodeJet4Text(const std::uint8_t* data, std::size_t size);
// UTF-8 into UTF-16 code units (for writers); invalid input throws std::runtime_error.
std::u16string Utf8ToUtf16(std::string_view utf8);

}  // namespace platform::store
