// The product's names and the messages of the discovery step, character for character.
#pragma once

namespace classement::texts {

// Starts and ends with a backslash, so a program's file name can be appended as it stands to reach
// the subkey where Windows records that program's path.
inline constexpr const char* kAppPathsKey =
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
inline constexpr const char* kProgramFile = "Vantrope.exe";
// The label shown to the user stands before the bar, the file pattern after it.
inline constexpr const char* kProgramFilter = "Programme Quorvane|Vantrope.exe";
// Ends with a backslash so that a file name can follow directly; the two dialog folders below have
// none.
inline constexpr const char* kDefaultInstallFolder = "C:\\Quorvane\\";
inline constexpr const char* kSettingsFile = "Vantrope.ini";
inline constexpr const char* kVersionFileLookup = "Vantrope.ver";
// Differs from the lookup spelling above only in letter case: the same file to Windows, but not to
// a case-sensitive comparison.
inline constexpr const char* kVersionFile = "VANTROPE.VER";

inline constexpr const char* kDialogFileName = "Vantrope.ver";
inline constexpr const char* kDialogFilter = "Base Quorvane|vantrope.ver";
inline constexpr const char* kDialogInitialDir = "C:\\Quorvane\\Base";
inline constexpr const char* kDialogRetryDir = "C:\\Quorvane";

// Stops after a colon and a line break, leaving the folder to be appended on a line of its own.
inline constexpr const char* kProgramMoved =
    "L'emplacement de Quorvane SQL a été modifié depuis son installation.\rSelon la base de "
    "registre de votre poste, le programme devrait se trouver dans : \r";
inline constexpr const char* kChangeConfiguration = "Veuillez modifier la configuration.";
// The file and folder are written out inside the sentence, so they must change together with
// kProgramFile and kDefaultInstallFolder.
inline constexpr const char* kFoundInDefaultFolder =
    "\"Vantrope.exe\" a été trouvé dans le dossier \"C:\\Quorvane\".\rQuorvane SQL est-il "
    "installé à cet endroit (répertoire d'installation par défaut du programme) ?";
inline constexpr const char* kPleaseLocate =
    "Veuillez indiquer le répertoire d'installation de Quorvane SQL.";

inline constexpr const char* kInitialising = "Initialisation de la base de données...";
inline constexpr const char* kConnecting = "Connexion à la base de données...";
inline constexpr const char* kErrorPrefix = "Erreur : ";
inline constexpr const char* kVersionQuery =
    "SELECT VERSION FROM VERSION WHERE MODULE = \"DATABASE\"";
// The minimum version is part of the wording; a change to the version test needs a change here
// too.
inline constexpr const char* kTooOld =
    "La base de données est dans une version inférieure à 4.30. Veuillez mettre à jour cette "
    "base et relancer ce programme.";

// The run lock of the database folder.
inline constexpr const char* kRunLockHeldStart =
    "Un traitement des courriers est déjà en cours sur cette base depuis ";
inline constexpr const char* kRunLockWait =
    "Attendez qu'il se termine avant de relancer le programme.";
// Ends on an opening guillemet that kRunLockUnknownHolderEnd closes, with the lock file's path
// fitting between them.
inline constexpr const char* kRunLockUnknownHolder =
    "Un traitement des courriers semble déjà en cours sur cette base, mais son fichier de verrou ne "
    "dit pas lequel : il est illisible ou abîmé (« ";
inline constexpr const char* kRunLockUnknownHolderEnd =
    " »). Attendez qu'il se termine avant de relancer le programme. Si aucun traitement n'est en "
    "cours, supprimez ce fichier puis relancez le programme.";
// Has no final punctuation because the endings that follow each begin with a comma.
inline constexpr const char* kRunLockStaleStart = "Un traitement précédent des courriers sur cette base";
inline constexpr const char* kRunLockProcessGone =
    ", semble interrompu : ce processus ne tourne plus sur ce poste.";
inline constexpr const char* kRunLockTooOld =
    ", semble interrompu : il a commencé il y a plus d'un jour.";
// Speaks of the file's age, not the run's, since an unreadable lock gives no start time.
inline constexpr const char* kRunLockUnreadableOld =
    ", semble interrompu : ce fichier n'a pas changé depuis plus d'un jour.";
inline constexpr const char* kRunLockTakeOver = "Voulez-vous reprendre la main et continuer ?";
// Leaves its guillemet and parenthesis open for the path; the text that completes it must close
// both.
inline constexpr const char* kRunLockCannotCreate =
    "Le fichier de verrou de la base ne peut pas être créé (« ";
inline constexpr const char* kRunLockNotStarted = "Le traitement des courriers n'est pas lancé.";

}  // namespace classement::texts
