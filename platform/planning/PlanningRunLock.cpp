/*
 * Plays lock file changes out in a map laid over the real platform's reads. A path with an entry
 * is answered from the map, even when the entry is nullopt, the mark of a file taken away; a path
 * without one is asked of the real platform. The changing calls check the plan's state first, then
 * update the map, then tell the log, so a refused call alters neither.
 */
#include "platform/planning/PlanningRunLock.h"

namespace classement {

std::optional<PlanningRunLockPlatform::LockFile> PlanningRunLockPlatform::Current(const std::string& path) {
  const auto planned = overlay_.find(path);
  if (planned != overlay_.end()) return planned->second;
  LockFile file;
  if (!real_.ReadLockFile(path, file.content, file.modified).ok()) return std::nullopt;
  return file;
}

Status PlanningRunLockPlatform::CreateLockFile(const std::string& path, const std::string& content) {
  const auto planned = overlay_.find(path);
  std::string ignored;
  std::int64_t modified = 0;
  // Only kNotFound from the real read leaves the name free: a file that is there but cannot be
  // read still counts as taken. A nullopt entry frees the name whatever the disk holds.
  const bool taken = planned != overlay_.end() ? planned->second.has_value()
                                               : real_.ReadLockFile(path, ignored, modified).code() != ErrorCode::kNotFound;
  if (taken) return Status::Failure(ErrorCode::kAlreadyExists, "verrou " + path, "Un fichier porte déjà ce nom.");
  overlay_[path] = LockFile{content, real_.Now()};
  log_.Planned(PlannedChange{"create-lock", {{"path", path}}});
  return Status::Ok();
}

Status PlanningRunLockPlatform::ReadLockFile(const std::string& path, std::string& content, std::int64_t& modified) {
  const auto planned = overlay_.find(path);
  if (planned == overlay_.end()) return real_.ReadLockFile(path, content, modified);
  if (!planned->second) return Status::Failure(ErrorCode::kNotFound, "verrou " + path, "Le fichier n'existe pas.");
  content = planned->second->content;
  modified = planned->second->modified;
  return Status::Ok();
}

Status PlanningRunLockPlatform::RenameLockFile(const std::string& from, const std::string& to) {
  std::optional<LockFile> moved = Current(from);
  if (!moved) return Status::Failure(ErrorCode::kNotFound, "verrou " + from, "Le fichier n'existe pas.");
  if (Current(to)) return Status::Failure(ErrorCode::kAlreadyExists, "verrou " + to, "Un fichier porte déjà ce nom.");
  // The old name gets a nullopt entry instead of having its entry erased: without one, the next
  // lookup would fall through to the real file and find it again.
  overlay_[from] = std::nullopt;
  overlay_[to] = std::move(moved);
  log_.Planned(PlannedChange{"rename-lock", {{"path", from}, {"to", to}}});
  return Status::Ok();
}

Status PlanningRunLockPlatform::ReleaseLockFile(const std::string& path, const std::string& expected) {
  const std::optional<LockFile> file = Current(path);
  if (!file) return Status::Ok();
  if (file->content != expected) {
    return Status::Failure(ErrorCode::kAlreadyExists, "verrou " + path, "Le verrou appartient à un autre traitement.");
  }
  overlay_[path] = std::nullopt;
  log_.Planned(PlannedChange{"remove-lock", {{"path", path}}});
  return Status::Ok();
}

}  // namespace classement
