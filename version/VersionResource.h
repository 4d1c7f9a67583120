#pragma once
// Windows: the version record is the executable's version resource, read with the
// system's version API. Only VersionRecord.cpp uses this.
#include <map>
#include <string>

// Reads the resource of FileName: Block gets the whole resource, Values the fixed part
// ("\FileVersion", "\ProductVersion" as a.b.c.d) and "\VarFileInfo\Translation" ("0409
// 04E4 ..."). False when the file carries none.
bool ReadVersionResource(const std::string& FileName, std::string& Block,
                         std::map<std::string, std::string>& Values);

// A string of the resource by its query path ("\StringFileInfo\040904E4\ProductName").
bool QueryVersionResource(const std::string& Block, const std::string& Path, std::string& Value);

// The running executable's file.
std::string RunningExecutableFile();
