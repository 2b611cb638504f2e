/*
 * Lets the user choose a file by Windows-style path, while the folder contents are read from the
 * native folder that FileSystem gives for that path. The current folder is held in folder_:
 * ShowFolder changes it and Refill lists it through the masks in force. Typed text is made
 * absolute by TypedPath before it is looked up. Activating a file or opening a typed one stores
 * its Windows-style path in chosen_ and accepts the dialog; folders and masks only change what is
 * listed.
 */
#include "app/qt/MachineFileDialog.h"
#include "app/SplitText.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <tuple>

namespace classement {
namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kIsFolderRole = Qt::UserRole + 1;

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A folder's root ("C:", "\\server\share") and the rest ("\Quorvane\Base", or "").
std::pair<std::string, std::string> RootAndRest(const std::string& folder) {
  // A drive root is the first two characters. For "\\srv\share\x" the server ends at index 5 and
  // the share at 11, so the root is "\\srv\share" and the rest "\x".
  std::string::size_type cut = 2;
  if (folder.starts_with("\\\\")) {
    const auto server_end = folder.find('\\', 2);
    cut = server_end == std::string::npos ? folder.size() : folder.find('\\', server_end + 1);
  }
  // With no separator after the share, or a text shorter than two characters, the whole text is
  // the root; substr would throw on a start beyond the end.
  if (cut == std::string::npos || cut > folder.size()) cut = folder.size();
  return {folder.substr(0, cut), folder.substr(cut)};
}

// Relies on the form TypedPath gives its paths: a root ends in a backslash, a deeper folder does
// not.
bool IsRoot(const std::string& folder) { return !folder.empty() && folder.back() == '\\'; }

std::optional<std::string> Parent(const std::string& folder) {
  if (IsRoot(folder)) return std::nullopt;
  const auto cut = folder.rfind('\\');
  if (cut == std::string::npos) return std::nullopt;
  const std::string parent = folder.substr(0, cut);
  // A bare root gets its backslash back, so that IsRoot recognises it: "C:\Quorvane" gives "C:\",
  // while "C:\Quorvane\Base" gives "C:\Quorvane".
  return RootAndRest(parent).second.empty() ? parent + "\\" : parent;
}

// The display texts and masks of a Windows filter ("Base Quorvane|vantrope.ver|Tous|*.*").
std::vector<std::pair<std::string, std::vector<std::string>>> ParseFilter(const std::string& filter) {
  std::vector<std::pair<std::string, std::vector<std::string>>> entries;
  const std::vector<std::string> parts = SplitText(filter, '|');
  // Texts and masks come in pairs; a last text without its masks is dropped.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::vector<std::string> masks;
    for (const std::string& mask : SplitText(parts[i + 1], ';')) {
      if (!mask.empty()) masks.push_back(mask);
    }
    entries.emplace_back(parts[i], masks);
  }
  // The list is never empty, which lets Refill index it without a check.
  if (entries.empty()) entries.emplace_back("Tous les fichiers", std::vector<std::string>{"*.*"});
  return entries;
}

}  // namespace

// Finds drives by asking for the root folder of each letter from A to Z. The names come back as
// "C:", without the backslash.
std::vector<std::string> MachineDrives(FileSystem& files) {
  std::vector<std::string> drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string drive = std::string(1, letter) + ":";
    if (files.FolderExists(drive + "\\")) drives.push_back(drive);
  }
  return drives;
}

// Turns typed text into an absolute path without "." or "..", resolved against the given folder;
// it does not check that the path exists. From "C:\Quorvane\Data", "..\Base" becomes the
// components Quorvane, Data, "..", Base and so "C:\Quorvane\Base". Empty text, an incomplete share
// or a climb above the root gives no path.
std::optional<std::string> TypedPath(const std::string& folder, const std::string& typed) {
  std::string text = QString::fromStdString(typed).trimmed().toStdString();
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  if (text.empty()) return std::nullopt;

  std::string root;
  std::string rest;
  if (text.starts_with("\\\\")) {
    std::tie(root, rest) = RootAndRest(text);
    const std::vector<std::string> names = SplitText(root.substr(2), '\\');
    // A share needs both names: "\\server" alone yields one and is refused.
    if (names.size() != 2 || names[0].empty() || names[1].empty()) return std::nullopt;
  } else if (text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == ':') {
    // The rest is taken from the drive's root even without a backslash: "c:Base" gives "C:\Base".
    root = std::string(1, static_cast<char>(QChar(text[0]).toUpper().toLatin1())) + ":";
    rest = text.substr(2);
  } else {
    const auto [folder_root, folder_rest] = RootAndRest(folder);
    root = folder_root;
    // A leading backslash keeps only the current root. Otherwise the text goes below the current
    // folder; the doubled backslash this makes at a root disappears with the empty components
    // below.
    rest = text.front() == '\\' ? text : folder_rest + "\\" + text;
  }

  std::vector<std::string> components;
  for (const std::string& component : SplitText(rest, '\\')) {
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (components.empty()) return std::nullopt;
      components.pop_back();
      continue;
    }
    components.push_back(component);
  }
  // With no components left this is the root with its backslash, the form IsRoot expects.
  std::string path = root + "\\";
  for (std::size_t i = 0; i < components.size(); ++i) path += (i ? "\\" : "") + components[i];
  return path;
}

bool MatchesMasks(const std::string& name, const std::vector<std::string>& masks) {
  for (const std::string& mask : masks) {
    // Handled apart because "*.*" as a plain wildcard would leave out names without a dot.
    if (mask == "*.*" || mask == "*") return true;
    // The converted pattern is anchored, so the mask must match the whole name, in upper or lower
    // case.
    const QRegularExpression pattern(
        QRegularExpression::wildcardToRegularExpression(QString::fromStdString(mask)),
        QRegularExpression::CaseInsensitiveOption);
    if (pattern.match(QString::fromStdString(name)).hasMatch()) return true;
  }
  return false;
}

MachineFileDialog::MachineFileDialog(FileSystem& files, const OpenDialogSettings& settings, QWidget* parent)
    : QDialog(parent), files_(files), filters_(ParseFilter(settings.filter)) {
  setWindowTitle(QString::fromUtf8("Ouvrir"));
  setObjectName("MachineFileDialog");

  auto* look_in_label = new QLabel(QString::fromUtf8("&Regarder dans :"), this);
  look_in_ = new QLineEdit(this);
  look_in_->setObjectName("lookIn");
  look_in_->setReadOnly(true);
  look_in_label->setBuddy(look_in_);
  auto* up = new QToolButton(this);
  up->setObjectName("parentFolder");
  up->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
  up->setToolTip(QString::fromUtf8("Dossier parent"));
  up->setAccessibleName(QString::fromUtf8("Dossier parent"));

  places_ = new QListWidget(this);
  places_->setObjectName("places");
  places_->setAccessibleName(QString::fromUtf8("Lecteurs"));
  places_->setMaximumWidth(90);
  for (const std::string& drive : MachineDrives(files_)) {
    auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_DriveHDIcon), QString::fromStdString(drive),
                                     places_);
    // The item shows "C:", which ShowFolder compares with the root, but carries "C:\" as the
    // folder to open.
    item->setData(kPathRole, QString::fromStdString(drive + "\\"));
  }

  entries_ = new QListWidget(this);
  entries_->setObjectName("entries");
  entries_->setAccessibleName(QString::fromUtf8("Contenu du dossier"));

  auto* name_label = new QLabel(QString::fromUtf8("&Nom de fichier :"), this);
  name_ = new QLineEdit(QString::fromStdString(settings.file_name), this);
  name_->setObjectName("fileName");
  name_label->setBuddy(name_);
  auto* type_label = new QLabel(QString::fromUtf8("&Type de fichier :"), this);
  type_ = new QComboBox(this);
  type_->setObjectName("fileType");
  type_label->setBuddy(type_);
  // Added in the order of filters_, so that the combo's index is also the index into filters_.
  for (const auto& [text, masks] : filters_) type_->addItem(QString::fromStdString(text));
  auto* open = new QPushButton(QString::fromUtf8("&Ouvrir"), this);
  open->setObjectName("open");
  open->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8("Annuler"), this);
  cancel->setObjectName("cancel");

  auto* grid = new QGridLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(look_in_label);
  top->addWidget(look_in_, 1);
  top->addWidget(up);
  grid->addLayout(top, 0, 0, 1, 3);
  auto* middle = new QHBoxLayout;
  middle->addWidget(places_);
  middle->addWidget(entries_, 1);
  grid->addLayout(middle, 1, 0, 1, 3);
  grid->addWidget(name_label, 2, 0);
  grid->addWidget(name_, 2, 1);
  grid->addWidget(open, 2, 2);
  grid->addWidget(type_label, 3, 0);
  grid->addWidget(type_, 3, 1);
  grid->addWidget(cancel, 3, 2);
  resize(560, 340);

  connect(up, &QToolButton::clicked, this, [this] {
    if (auto parent_folder = Parent(folder_)) ShowFolder(*parent_folder);
  });
  connect(places_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { ShowFolder(item->data(kPathRole).toString().toStdString()); });
  connect(places_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { ShowFolder(item->data(kPathRole).toString().toStdString()); });
  connect(entries_, &QListWidget::itemActivated, this, &MachineFileDialog::ItemActivated);
  connect(entries_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    // The current item can be null, as when the list is emptied. A folder's name is not copied, so
    // moving over folders keeps the file name typed.
    if (item != nullptr && !item->data(kIsFolderRole).toBool()) name_->setText(item->text());
  });
  // Connected after the combo is filled, so that its first item does not start a Refill before a
  // folder is set. Picking another type drops the typed masks, which would otherwise take
  // precedence.
  connect(type_, &QComboBox::currentIndexChanged, this, [this] {
    typed_masks_.clear();
    Refill();
  });
  connect(open, &QPushButton::clicked, this, &MachineFileDialog::OpenTyped);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // The folder asked for, or its nearest existing parent, as Windows does; else the first drive.
  std::optional<std::string> start = TypedPath("C:\\", settings.initial_dir);
  while (start && !files_.FolderExists(*start)) start = Parent(*start);
  // Reached without a start when the initial folder is empty or nothing on its way up exists:
  // "C:\Quorvane\Base", "C:\Quorvane", then "C:\", after which Parent gives nothing.
  if (!start) start = places_->count() > 0 ? places_->item(0)->data(kPathRole).toString().toStdString() : "C:\\";
  ShowFolder(*start);
  name_->setFocus();
  name_->selectAll();
}

void MachineFileDialog::ShowFolder(const std::string& folder) {
  folder_ = folder;
  look_in_->setText(QString::fromStdString(folder_));
  const QString root = QString::fromStdString(RootAndRest(folder_).first);
  for (int i = 0; i < places_->count(); ++i) {
    // Selecting the row by code emits neither itemClicked nor itemActivated, so ShowFolder is not
    // called again. A share matches no drive and leaves the selection as it was.
    if (places_->item(i)->text().compare(root, Qt::CaseInsensitive) == 0) places_->setCurrentRow(i);
  }
  Refill();
}

void MachineFileDialog::Refill() {
  // Cleared before the folder is looked up, so that a folder without a native path shows an empty
  // list, not the previous contents.
  entries_->clear();
  const std::optional<std::string> native = files_.NativePathOfFolder(folder_);
  if (!native) return;
  // Typed masks come before the chosen type's. A combo without a current item reports -1, which is
  // raised to 0.
  const std::vector<std::string>& masks =
      typed_masks_.empty() ? filters_[static_cast<std::size_t>(std::max(type_->currentIndex(), 0))].second
                           : typed_masks_;
  const QFileInfoList found = QDir(QString::fromStdString(*native))
                                  .entryInfoList(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot,
                                                 QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
  // A root already ends in a backslash; a second one would give "C:\\Base".
  const std::string prefix = IsRoot(folder_) ? folder_ : folder_ + "\\";
  for (const QFileInfo& entry : found) {
    const bool folder = entry.isDir();
    // Folders skip the masks, so that the user can still move through them.
    if (!folder && !MatchesMasks(entry.fileName().toStdString(), masks)) continue;
    auto* item = new QListWidgetItem(style()->standardIcon(folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon),
                                     entry.fileName(), entries_);
    item->setData(kPathRole, QString::fromStdString(prefix + entry.fileName().toStdString()));
    item->setData(kIsFolderRole, folder);
  }
}

void MachineFileDialog::ItemActivated(QListWidgetItem* item) {
  // Copied out first: ShowFolder refills the list, which deletes the item.
  const std::string path = item->data(kPathRole).toString().toStdString();
  if (item->data(kIsFolderRole).toBool()) {
    ShowFolder(path);
    return;
  }
  // Stored before accept(), which ends the dialog.
  chosen_ = path;
  accept();
}

// Tries the readings of the name field in turn: empty text opens the current item, a mask filters
// the list, a folder is entered and an existing file is chosen. Anything else brings the warning
// and leaves the dialog open.
void MachineFileDialog::OpenTyped() {
  const QString typed = name_->text().trimmed();
  if (typed.isEmpty()) {
    if (QListWidgetItem* item = entries_->currentItem()) ItemActivated(item);
    return;
  }
  if (typed.contains('*') || typed.contains('?')) {  // a mask: lists what it matches
    // "*.ver; *.txt" becomes two masks. They stay in force from folder to folder until another
    // type is picked or a new mask is typed.
    typed_masks_.clear();
    for (const QString& mask : typed.split(';', Qt::SkipEmptyParts)) typed_masks_.push_back(mask.trimmed().toStdString());
    Refill();
    return;
  }
  const std::optional<std::string> path = TypedPath(folder_, typed.toStdString());
  if (path && files_.FolderExists(*path)) {
    ShowFolder(*path);
    // Left in place, the name would be resolved again inside the new folder: after "Base" opens
    // "C:\Quorvane\Base", the next Open would look for "C:\Quorvane\Base\Base".
    name_->clear();
    return;
  }
  if (path && files_.FileExists(*path)) {
    chosen_ = *path;
    accept();
    return;
  }
  // Text that TypedPath refused ends here too, with the same message as a file that does not
  // exist.
  QMessageBox box(QMessageBox::Warning, windowTitle(),
                  typed + QString::fromUtf8("\nFichier introuvable.\nVérifiez que le nom de fichier indiqué est correct."),
                  QMessageBox::Ok, this);
  box.exec();
  name_->setFocus();
  name_->selectAll();
}

}  // namespace classement
