// The error messages of the run, built from their pieces. Texts are UTF-8; "\r" is the line break.
#pragma once

#include <string>

namespace classement {

// The folder message: the patient folder could not be created.
std::string FolderMessage(const std::string& patient_folder, const std::string& description);

// The copy message: the candidate found in the letters folder could not be placed in the patient
// folder. `candidate` is the name as formed ("report." for a file without extension).
std::string CopyMessage(const std::string& candidate, const std::string& patient_id,
                        const std::string& description);

}  // namespace classement
