#pragma once

// Text helpers shared by the Windows implementations of the plain platform part.

#include <windows.h>

#include <string>

namespace platform::win32 {

std::string toUtf8(const std::wstring &text);
std::wstring fromUtf8(const std::string &text);
// The system's sentence for an error number, with the number.
std::string errorText(DWORD code);

} // namespace platform::win32
