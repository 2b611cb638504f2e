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

// The controls' captions.
inline constexpr const char* kNextCaption = "&Suivant >";
inline constexpr const char* kExecuteCaption = "&Exécuter";
inline constexpr const char* kCloseCaption = "&Fermer";
inline constexpr const char* kBrowseTip = "Rechercher la base";
inline constexpr const char* kSummaryHeading = "Modification du classement des courriers des patients";
inline constexpr const char* kStartHint = "Cliquez sur Exécuter pour démarrer le traitement";
inline constexpr const char* kProgressFirstStatus = "Préparation de la table ...";
inline constexpr const char* kWaitingHeading = "Patientez S.V.P.";
inline constexpr const char* kCancelCaption = "&Annuler";

// The explanation of the summary panel, line by line; the trailing blanks belong to the lines.
inline constexpr const char* kSummaryExplanation =
    "Quelle que soit la version de Windows utilisée, plus le nombre de documents dans un dossier "
    "est \n"
    "important, et plus il faut du temps pour les gérer. Ainsi, la création d'un nouveau courrier "
    "à partir de \n"
    "Quorvane SQL nécessitera automatiquement de plus en plus de temps.\n"
    "\n"
    "Ce programme a pour but de créer un dossier propre à chaque patient de votre base de données, "
    "\n"
    "et d'y reporter tous ses courriers. Cela devrait améliorer grandement les temps de réponses "
    "lors \n"
    "de la création, visualisation et suppression des courriers.";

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
