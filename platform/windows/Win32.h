// <windows.h> for our own code: without the min and max macros, and without the macros that would
// rename our own CopyFile, MoveFile and DeleteFile (FileSystem.h) to their ANSI variants. Every
// file of ours that needs the Win32 API includes this instead.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#undef CopyFile
#undef MoveFile
#undef DeleteFile
