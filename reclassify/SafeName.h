// Whether a name read from the database may be used as one entry of the letters tree.
//
// The LETTERS table chooses the patient folder's name and the letter's file name, but database
// content must never choose where files go: a name that could reach outside its folder, that
// Windows would read as a device, or that Windows would silently change (trailing blanks, trailing
// dots on a folder) is refused, and the row that carries it is left untouched.
#pragma once

#include <string_view>

namespace classement {

// True when `name` is a name a patient folder may bear inside "Letters\". Refused: empty; longer
// than 255 bytes; holding "\", "/", ":", a control character or one of < > " | ? *; made only of
// dots and blanks; ending in a blank or a dot; a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9,
// CONIN$, CONOUT$) with or without an extension.
bool IsSafeFolderName(std::string_view name);

// The same rules for a file name, except that one final dot is accepted: "report." designates the
// file "report" without extension. A name ending in two dots or more, or in a blank and a dot, is
// refused.
bool IsSafeFileName(std::string_view name);

// Why a name is refused, in French, for the run's report ("nom vide", "caractère interdit (...)",
// "nom de périphérique de Windows", ...); nullptr when it is safe.
const char* UnsafeFolderNameReason(std::string_view name);
const char* UnsafeFileNameReason(std::string_view name);

}  // namespace classement
