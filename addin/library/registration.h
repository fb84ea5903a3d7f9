#pragma once
// The add-in's registration with the word processor: its class (program id, class id
// and library file under the classes root) and its add-in entry under the current user.

#include <QString>

namespace addin {

inline constexpr const char* kConnectProgId = "CarrowAndTessel.Connect";
inline constexpr const char* kConnectClassId = "{6A3E52C1-8D4B-4F27-9C1E-0B7D2E5A9F31}";

bool registerServer(const QString& libraryPath);
bool unregisterServer();

}  // namespace addin
