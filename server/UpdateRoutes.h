#pragma once
// "UpdateVersion.asp" and the files of the software update: the version
// record "Version#<version>#<program address>#", the new program file under
// "/vendra/software/", and the updater "/vendra/software/Update.exe".
//
// The updater is a POSIX shell script: started from the program directory
// once the new program has been saved there as "<name>.CRS", it waits for
// the client to end, puts "<name>.CRS" in place of the program named by
// [System] PName of Cfg.dat, and starts the program again.
#include <string>
#include <string_view>

namespace tarvo {

class RouteTable;

// The updater script served as "Update.exe".
std::string UpdaterScript();

// `program` may be empty: then the version record names no file to fetch.
void RegisterUpdateRoutes(RouteTable& routes, const std::string& version, const std::string& program);

}  // namespace tarvo
