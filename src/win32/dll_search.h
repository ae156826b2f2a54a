// Where the system looks for the DLLs it loads for the program.
//
// The program imports only from the system's known DLLs (kernel32, user32,
// shell32, msvcrt), which Windows never looks for beside the program, and
// loads no other DLL: any other DLL would be looked for in the program's
// own folder first, where anyone who can write there (a Downloads folder, a
// per-user install) could plant one. Version blocks are therefore read
// with the resource functions of kernel32 (version_resource.h), not through
// version.dll.
#pragma once

// From now on the system looks for the DLLs it loads for the program (those
// that the shell and the controls load by name) in the system folder only.
// Systems without the function keep their order.
void RestrictDllSearch();
