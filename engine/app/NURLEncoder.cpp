/*
 * Percent-encodes and decodes byte strings and joins a map of fields into a form body. Encode and
 * Decode allocate the result with new[], end it with a zero that the length leaves out, and hand
 * it to the caller to delete[].
 */
#include "engine/app/NHTTP.h"

#include <cstring>

namespace {

// '%' lies in the first range, so encoded text holds no bare '%' and Decode restores the input
// exactly.
bool NeedsEncoding(unsigned char c) {
  return (c >= 0x20 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E) || c == 0x0D || c == 0x0A;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void NURLEncoder::Encode(const char* src, int srcLength, char*& out, int& outLength) {
  static const char kHex[] = "0123456789ABCDEF";
  // Null or negative input becomes an empty, still allocated, string.
  if (!src || srcLength < 0) srcLength = 0;
  int size = 0;
  // Measured first so that one allocation fits: "a b" needs 1 + 3 + 1 = 5 and becomes "a%20b".
  for (int i = 0; i < srcLength; ++i) size += NeedsEncoding(static_cast<unsigned char>(src[i])) ? 3 : 1;
  out = new char[size_t(size) + 1];
  int w = 0;
  for (int i = 0; i < srcLength; ++i) {
    const unsigned char c = static_cast<unsigned char>(src[i]);
    if (NeedsEncoding(c)) {
      out[w++] = '%';
      out[w++] = kHex[c >> 4];
      out[w++] = kHex[c & 15];
    } else {
      out[w++] = char(c);
    }
  }
  out[w] = 0;
  outLength = w;
}

void NURLEncoder::Decode(const char* src, int srcLength, char*& out, int& outLength) {
  if (!src || srcLength < 0) srcLength = 0;
  out = new char[size_t(srcLength) + 1];
  int w = 0;
  for (int i = 0; i < srcLength; ++i) {
    // Both digits must lie inside the input. A cut or malformed sequence such as "%4" or "%zz" is
    // copied as it stands.
    if (src[i] == '%' && i + 2 < srcLength) {
      const int hi = HexValue(src[i + 1]);
      const int lo = HexValue(src[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out[w++] = char(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out[w++] = src[i];
  }
  out[w] = 0;
  outLength = w;
}

void NURLEncoder::AllocURLEncodedPOSTData(const NUtilMap<NString, NString>& fields, NString& out) {
  std::string text;
  for (const auto& node : fields) {
    // Even an empty key with an empty value adds '=', so the text is empty only before the first
    // field.
    if (!text.empty()) text += '&';
    for (const NString* part : {&node.key, &node.value}) {
      char* encoded = nullptr;
      int length = 0;
      Encode(part->text, part->length, encoded, length);
      text.append(encoded, size_t(length));
      delete[] encoded;
      if (part == &node.key) text += '=';
    }
  }
  out = NString(text.c_str());
}
