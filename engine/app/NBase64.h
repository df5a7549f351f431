#pragma once
// Standard Base64 (A-Z a-z 0-9 + /, "=" padding). The HTTP client uses the
// encoder for its Authorization header.

// Encodes length bytes into a new NUL-terminated buffer the caller frees with
// delete[]; outLength is the text's length without the terminator.
void Base64Encode(const unsigned char* data, unsigned length, unsigned char*& out, unsigned& outLength);

// Decodes whole groups of four characters into three bytes each; a character
// outside the alphabet (the padding included) counts as 0, and a trailing
// partial group is ignored. The new buffer is NUL-terminated and freed by the
// caller with delete[]; outLength is 3 per group.
void Base64Decode(const unsigned char* data, unsigned length, unsigned char*& out, unsigned& outLength);
