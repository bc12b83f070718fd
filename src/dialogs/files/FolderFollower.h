// What a file list tells the folder view linked to it. The list knows that view by this alone, so the
// folder tree and the file list do not include each other.
#pragma once
#include <string>

class QObject;

namespace vellum {

class FolderFollower {
 public:
  // The list moved to folder: the follower shows it without moving the list again.
  virtual void FollowList(const std::string& folder) = 0;
  // The widget behind the follower: the list forgets the follower once that widget is gone.
  virtual QObject* FollowerObject() = 0;

 protected:
  ~FolderFollower() = default;
};

}  // namespace vellum
