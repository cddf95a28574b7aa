// Command and parameter handlers of the tree commands, named in the command
// and parameter tables: the user tree and its drawing, rooting and derooting.
#pragma once

namespace qv {

int DoUserTree();
int DoUserTreeParm(char* parmName, char* tkn);
int DoShowtree();
int DoRoot();
int DoDeroot();

}  // namespace qv
