// The product's names and the messages of the discovery step, character for character.
#pragma once

namespace classement::texts {

inline constexpr const char* kAppPathsKey =
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
inline constexpr const char* kProgramFile = "Vantrope.exe";
inline constexpr const char* kProgramFilter = "Programme Quorvane|Vantrope.exe";
inline constexpr const char* kDefaultInstallFolder = "C:\\Quorvane\\";
inline constexpr const char* kSettingsFile = "Vantrope.ini";
inline constexpr const char* kVersionFileLookup = "Vantrope.ver";
inline constexpr const char* kVersionFile = "VANTROPE.VER";

inline constexpr const char* kDialogFileName = "Vantrope.ver";
inline constexpr const char* kDialogFilter = "Base Quorvane|vantrope.ver";
inline constexpr const char* kDialogInitialDir = "C:\\Quorvane\\Base";
inline constexpr const char* kDialogRetryDir = "C:\\Quorvane";

inline constexpr const char* kProgramMoved =
    "L'emplacement de Quorvane SQL a été modifié depuis son installation.\rSelon la base de "
    "registre de votre poste, le programme devrait se trouver dans : \r";
inline constexpr const char* kChangeConfiguration = "Veuillez modifier la configuration.";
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
inline constexpr const char* kTooOld =
    "La base de données est dans une version inférieure à 4.30. Veuillez mettre à jour cette "
    "base et relancer ce programme.";

}  // namespace classement::texts
