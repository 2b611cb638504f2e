/*
 * Joins fixed French text with the caller's names into the two error messages, the error's
 * description last, after "\r".
 */
#include "reclassify/Messages.h"

namespace classement {
namespace {

// Starts with the full stop of the sentence before it, so what precedes must end without one.
constexpr const char* kOpenFolderAdvice =
    ". Il vous suffira d'ouvrir ce dossier dans Quorvane SQL pour effectuer le transfert de ses "
    "courriers.";

}  // namespace

std::string FolderMessage(const std::string& patient_folder, const std::string& description) {
  return "Erreur lors de la création du répertoire \"" + patient_folder + "\"" + kOpenFolderAdvice +
         "\rErreur : " + description;
}

std::string CopyMessage(const std::string& candidate, const std::string& patient_id,
                        const std::string& description) {
  return "Erreur lors de la copie du courrier \"" + candidate + "\" vers le sous-répertoire \"" +
         patient_id + "\"" + kOpenFolderAdvice + "\rErreur : " + description;
}

}  // namespace classement
