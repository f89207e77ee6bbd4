#pragma once

// `DataSvcFactory<T>`: binds a service creator to one workspace. Every
// `create_data_service` calls the creator anew with that very workspace
// object (held by reference, in whatever state it is) and returns what the
// creator returns; nothing is cached and nothing is checked. An error of the
// creator reaches the caller unchanged and the factory stays usable. The
// factory never opens, saves, closes or discards the workspace; the
// workspace must outlive it. A service made from the workspace's session
// keeps that session alive, follows a switch of master and refuses every
// call once the workspace is closed or discarded. One thread at a time, as
// the workspace.

#include <functional>
#include <utility>

#include "core/database/workspace.hpp"

namespace core::database::data_services::data_svc_factory {

template <class T>
class DataSvcFactory {
 public:
  using Creator = std::function<T(workspace::Workspace&)>;

  DataSvcFactory(Creator creator, workspace::Workspace& workspace)
      : _creator(std::move(creator)), _workspace(&workspace) {}

  T create_data_service() const { return _creator(*_workspace); }

 private:
  Creator _creator;
  workspace::Workspace* _workspace;
};

}  // namespace core::database::data_services::data_svc_factory
