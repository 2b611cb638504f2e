// make-sample-practice: lays out a sample practice in a prefix, for the demo and for by-hand trials.
//
//   make-sample-practice [--prefix DIR] [--letters N] [--patients N] [--size BYTES] [--seed N]
//                        [--db-version V] [--manifest FILE]
//   make-sample-practice --check MANIFEST [--prefix DIR]
//   make-sample-practice --help | --version
//
// The manifest, when asked for, lists one letter per line (id, patient, stored name, name on disk,
// placement, size). --check reads it back and tells where every letter now lies; it exits 1 when
// a letter was lost or damaged.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/Platform.h"
#include "tools/sample-practice/Practice.h"
#include "version/ProgramVersion.h"

using namespace classement;

namespace {

constexpr const char* kUsage =
    "Utilisation : make-sample-practice [--prefix DOSSIER] [--letters N] [--patients N]\n"
    "                 [--size OCTETS] [--seed N] [--db-version V] [--manifest FICHIER]\n"
    "              make-sample-practice --check MANIFESTE [--prefix DOSSIER]\n";

constexpr const char* kHelp =
    "\n"
    "Prépare un cabinet d'exemple dans la machine Windows émulée : l'installation du logiciel, sa\n"
    "base Paradox et ses courriers à classer.\n"
    "\n"
    "  --prefix DOSSIER    la machine émulée (par défaut $CLASSEMENT_PREFIX)\n"
    "  --letters N         le nombre de courriers\n"
    "  --patients N        le nombre de patients (au moins un)\n"
    "  --size OCTETS       la taille de chaque courrier\n"
    "  --seed N            la graine du tirage des noms et des contenus\n"
    "  --db-version V      la version de la base inscrite dans sa table VERSION\n"
    "  --manifest FICHIER  écrit la liste des courriers (pour --check)\n"
    "  --check MANIFESTE   dit où se trouve chaque courrier de la liste\n"
    "  --help              affiche cette aide et quitte\n"
    "  --version           affiche la version et quitte\n"
    "\n"
    "Code de sortie : 0 le cabinet est prêt (ou, avec --check, aucun courrier perdu ni\n"
    "endommagé) ; 1 il n'a pas pu être préparé (ou un courrier est perdu ou endommagé) ; 2 ligne\n"
    "de commande incorrecte ou manifeste illisible.\n";

// Rebuilds the list of letters from the manifest and has CheckLetters compare it with the disk. A
// manifest that cannot be opened gives 2, so that it is not mistaken for the 1 of a lost or
// damaged letter.
int Check(const std::string& prefix, const std::string& manifest, const std::string& database) {
  std::ifstream in(manifest);
  if (!in) {
    std::cerr << "make-sample-practice: manifeste illisible : " << manifest << "\n";
    return 2;
  }
  std::vector<practice::Letter> letters;
  practice::Letter l;
  int placement = 0;
  // Reads lines such as "8, 17, C100007.DOC, C100007.HED, 0, 2048" with tabs in place of the
  // commas. The loop ends where no further id can be read, normally at the end of the file;
  // reading the id also skips the line break left by the line before.
  while (in >> l.letters_id) {
    // Skips the tab that reading the id leaves behind; otherwise the patient would be read as
    // empty and each later field would move by one.
    in.ignore(1);
    // The text fields are read up to the tab, so they may hold spaces or be empty.
    std::getline(in, l.patient_id, '\t');
    std::getline(in, l.file_name, '\t');
    std::getline(in, l.name_on_disk, '\t');
    in >> placement >> l.size;
    // The manifest stores the placement as its number, 0 to 2 in the order of the enum, so
    // reordering the enum would change the meaning of saved manifests.
    l.placement = static_cast<practice::Placement>(placement);
    letters.push_back(l);
  }
  auto files = NewFileSystem(prefix);
  const auto report = practice::CheckLetters(*files, database, letters);
  std::cout << "Courriers : " << letters.size() << "\n"
            << "  dans le dossier de leur patient : " << report.in_place << "\n"
            << "  encore à classer : " << report.still_waiting << "\n"
            << "  sans fichier avant le traitement : " << report.missing_before << "\n"
            << "  perdus : " << report.lost << "\n"
            << "  endommagés : " << report.damaged << "\n"
            << "  fichiers temporaires restants : " << report.temporary_files << "\n";
  for (const auto& problem : report.problems) std::cout << "  ! " << problem << "\n";
  // Letters still waiting, or without a file from the start, are no failure: a check made before
  // any run also returns 0 when the files are intact.
  return report.lost == 0 && report.damaged == 0 ? 0 : 1;
}

}  // namespace

// Gathers the options first and chooses between building and checking afterwards, so --check and
// --prefix may come in either order. --help and --version act as soon as the loop reaches them.
int main(int argc, char** argv) {
  std::string prefix = DefaultPrefix();
  std::string manifest;
  std::string check;
  practice::PracticeOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::cout << kUsage << kHelp;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "make-sample-practice " << kProgramVersion << "\n";
      return 0;
    }
    // Takes the next argument and moves `i` past it, so the loop does not read a value as an
    // option. When there is none, the program ends here with 2.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "make-sample-practice: " << arg << " attend une valeur\n";
        std::exit(2);
      }
      return argv[++i];
    };
    // The number conversions throw both on text that does not start with a number and on one out
    // of range; both end as a bad command line.
    try {
      if (arg == "--prefix") prefix = value();
      else if (arg == "--letters") options.letters = std::stoi(value());
      else if (arg == "--patients") options.patients = std::stoi(value());
      else if (arg == "--size") options.letter_size = static_cast<std::uint32_t>(std::stoul(value()));
      else if (arg == "--seed") options.seed = static_cast<std::uint32_t>(std::stoul(value()));
      else if (arg == "--db-version") options.version = std::stoi(value());
      else if (arg == "--manifest") manifest = value();
      else if (arg == "--check") check = value();
      else {
        std::cerr << "make-sample-practice: option inconnue : " << arg << "\n" << kUsage;
        return 2;
      }
    } catch (const std::exception&) {
      std::cerr << "make-sample-practice: valeur incorrecte pour " << arg << "\n";
      return 2;
    }
  }
  // No letters at all is allowed, but the number of patients is a divisor when letters are shared
  // out, so it must be at least 1.
  if (options.letters < 0 || options.patients < 1) {
    std::cerr << "make-sample-practice: il faut au moins un patient\n";
    return 2;
  }
  // Leaves before anything is created, so a check makes neither the drive nor the tables. No
  // option changes the database folder, so build and check look in the same place.
  if (!check.empty()) return Check(prefix, check, options.database_folder);
  try {
    // The file system never creates a drive: the machine's C: drive is made here.
    std::filesystem::create_directories(prefix + "/drive_c");
    auto files = NewFileSystem(prefix);
    auto registry = NewRegistry(prefix);
    const auto letters = practice::BuildPractice(*files, *registry, options);
    // Written only after BuildPractice has returned, so a failed build leaves no new manifest. The
    // fields and their order must match what Check reads. A tab inside a name would shift them,
    // and drawn names hold none.
    if (!manifest.empty()) {
      std::ofstream out(manifest);
      for (const auto& l : letters) {
        out << l.letters_id << '\t' << l.patient_id << '\t' << l.file_name << '\t'
            << l.name_on_disk << '\t' << static_cast<int>(l.placement) << '\t' << l.size << '\n';
      }
    }
    std::cout << "Cabinet d'exemple prêt dans " << prefix << " : " << letters.size()
              << " courriers, base " << options.database_folder << "\n";
  } catch (const std::exception& error) {
    std::cerr << "make-sample-practice: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
