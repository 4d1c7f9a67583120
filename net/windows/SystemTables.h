#pragma once
// What the TCP table source and the endpoint table both read from the system: the IP
// helper's size-then-fill tables and the process snapshot.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// One read of a table the system fills after telling its size. Read(Data, Size) is the
// system's call (Data null asks the size); 0 is success, 122 (the buffer is too small)
// asks again. The table may grow between the size query and the read: a few tries, each
// with the size the system asked for. False when it fails.
bool ReadSizedTable(const std::function<unsigned long(void*, unsigned long*)>& Read,
                    std::vector<unsigned char>& Buffer);

// The program file name of every process, taken at one moment; false when no snapshot
// can be taken.
bool ReadProcessFileNames(std::unordered_map<std::uint32_t, std::string>& Names);
