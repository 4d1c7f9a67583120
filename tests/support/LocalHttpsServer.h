#pragma once
// The local HTTPS server of https_echo_server.py as a child process: one port per
// behaviour on 127.0.0.1, a CA made for the run, and the requests it received.
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

class TLocalHttpsServer
{
  public:
    TLocalHttpsServer();
    ~TLocalHttpsServer();
    TLocalHttpsServer(const TLocalHttpsServer&) = delete;
    TLocalHttpsServer& operator=(const TLocalHttpsServer&) = delete;

    bool Ready() const { return FReady; }
    const std::string& StartError() const { return FStartError; }
    const std::string& CaFile() const { return FCaFile; }
    // "https://127.0.0.1:PORT" of a behaviour ("ok", "silent", ...).
    std::string Url(const std::string& Mode, const std::string& Host = "127.0.0.1") const;
    int Port(const std::string& Mode) const;
    // Every request received on the behaviour's port so far, as raw bytes, oldest first.
    std::vector<std::string> Requests(const std::string& Mode) const;
    // The TLS server names clients asked for, one per handshake.
    std::vector<std::string> ServerNames() const;

  private:
    pid_t FPid = -1;
    int FInput = -1; // the server's standard input: closing it ends the server
    bool FReady = false;
    std::string FStartError;
    std::string FFolder;
    std::string FCaFile;
    std::map<std::string, int> FPorts;
};
