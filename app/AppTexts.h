// The application's own names and texts, character for character.
#pragma once

namespace classement::app_texts {

inline constexpr const char* kApplicationTitle = "Patch de classement des courriers";
inline constexpr const char* kMainCaption = "Classement des courriers des patients";
inline constexpr const char* kProgressCaption = "Progression...";
inline constexpr const char* kNoFolderSelected = "Sélectionner la base";

// The wizard's title strip: the prompt of the selection (Label7), then the chosen base and its
// version (Label8) at the summary.
inline constexpr const char* kSelectDatabasePrompt =
    "Veuillez sélectionner la base de données de Quorvane SQL";
inline constexpr const char* kSelectedDatabaseCaption = "Base sélectionnée : ";
inline constexpr const char* kVersionCaption = "Version :";

inline constexpr const char* kErrorCaption = "Erreur";
inline constexpr const char* kWarningCaption = "Avertissement";
inline constexpr const char* kInformationCaption = "Information";
inline constexpr const char* kConfirmationCaption = "Confirmation";
inline constexpr const char* kOkButton = "OK";
inline constexpr const char* kYesButton = "&Oui";
inline constexpr const char* kNoButton = "&Non";

// Added to the engine's message when a run ends on a lost link to the database server.
inline constexpr const char* kLinkLostAdvice =
    "La liaison avec le serveur de la base de données est perdue. Les courriers déjà classés le "
    "restent. Cliquez sur « Exécuter » pour rétablir la liaison et reprendre le classement, ou "
    "relancez le programme";

// The file-open dialog's settings for the database folder selection.
inline constexpr const char* kOpenDialogFileName = "Vantrope.ver";
inline constexpr const char* kOpenDialogFilter = "Base Quorvane|vantrope.ver";
inline constexpr const char* kOpenDialogInitialDir = "C:\\Quorvane\\Base";

}  // namespace classement::app_texts
