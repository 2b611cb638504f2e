// The French descriptions of the file-system failures a user can act on, the same on every system:
// each back end maps its own error numbers onto these, and keeps the system's text for the rest.
#pragma once

namespace classement::error_texts {

inline constexpr const char* kNotFound = "Le fichier ou le dossier n'existe pas.";
inline constexpr const char* kAccessDenied = "L'accès au fichier ou au dossier est refusé.";
inline constexpr const char* kInUse = "Le fichier est utilisé par un autre programme.";
inline constexpr const char* kDiskFull = "Il n'y a plus assez de place sur le disque.";
inline constexpr const char* kFileTooBig = "Le fichier est trop gros pour ce disque.";
inline constexpr const char* kAlreadyExists = "Un fichier ou un dossier porte déjà ce nom.";
inline constexpr const char* kInvalidName = "Ce nom de fichier ou de dossier n'est pas valable.";
inline constexpr const char* kReadOnlyDisk = "Le disque est en lecture seule.";
inline constexpr const char* kReadOnlyFile = "Le fichier est en lecture seule.";
inline constexpr const char* kIoError = "Le disque a signalé une erreur de lecture ou d'écriture.";
inline constexpr const char* kAmbiguous =
    "Plusieurs fichiers ou dossiers portent ce nom, à la casse des lettres près.";
inline constexpr const char* kNotAFile = "Ce fichier n'existe pas.";
inline constexpr const char* kNotAFolder = "Ce dossier n'existe pas.";
inline constexpr const char* kFolderNotEmpty = "Ce dossier n'est pas vide.";
inline constexpr const char* kFolderTaken = "Un dossier porte déjà ce nom.";
inline constexpr const char* kFileWhereFolder = "Un fichier porte le nom d'un dossier du chemin.";
inline constexpr const char* kSameFile = "La source et la destination sont le même fichier.";
inline constexpr const char* kLinkNotCopied =
    "Ce courrier est un lien symbolique : il n'est pas copié d'un disque à l'autre.";
inline constexpr const char* kChangedDuringCopy =
    "Ce courrier a été modifié pendant sa copie : il reste dans le dossier des courriers, à côté de "
    "sa dernière copie.";
// How many times a move between two disks copies a letter that keeps changing before giving up.
inline constexpr int kCopyAttempts = 3;

}  // namespace classement::error_texts
