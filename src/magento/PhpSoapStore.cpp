/*
 * Runs PHP's built-in web server with a store script on a loopback port picked at construction,
 * then reads back the requests that script logs as JSON lines into a per-object temporary folder.
 * Helper functions find the reference service descriptions under a shared folder and check whether
 * a program is on PATH; Unavailable combines them to say why the store cannot run. SchemaValidator
 * copies the schema element of a description into its own temporary folder and runs xmllint
 * against the SOAP body of each envelope. Both classes delete their folder when destroyed, and the
 * store also terminates and reaps its php process.
 */
#include "magento/PhpSoapStore.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "net/soap/XmlNames.h"

extern char** environ;

namespace magento::test {

namespace fs = std::filesystem;

namespace {

std::string MakeTempDir() {
  // mkdtemp replaces the trailing XXXXXX in place, so pattern becomes the path of the folder it
  // created.
  std::string pattern = (fs::temp_directory_path() / "jovsoap.XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Binding to port 0 lets the kernel pick an unused port, which getsockname reads back; the socket
// is then closed so php can bind that port.
int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(s);
    throw std::runtime_error("no free port");
  }
  close(s);
  return ntohs(a.sin_port);
}

// A successful connect means something is listening on the loopback port; the probe socket is
// closed at once.
bool Accepts(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

}  // namespace

// Splits PATH on ':' and checks each non-empty entry for an executable file of that name; an unset
// PATH finds nothing.
bool ProgramAvailable(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string d; std::getline(dirs, d, ':');)
    if (!d.empty() && access((fs::path(d) / program).c_str(), X_OK) == 0) return true;
  return false;
}

namespace {

// Runs a program with arguments (no shell); answers its exit status.
int Run(const std::vector<std::string>& argv, const std::string& output) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // Standard output goes to the output file, truncated on each run, and standard error is
  // duplicated onto it, so the file holds both streams.
  posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  // posix_spawnp searches PATH for args[0]; a non-zero rc means no child started, which is
  // reported as -1, like an abnormal exit.
  const int rc = posix_spawnp(&pid, args[0], &files, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal yields -1 instead of an exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::string SharedDir() {
  const char* dir = std::getenv("JOV_SHARED_DIR");
  // An empty JOV_SHARED_DIR counts as unset, so the configure-time default is used.
  return dir && *dir ? dir : JOV_SHARED_DIR_PADRAO;
}

namespace {

std::string Fixture(const char* name) {
  const fs::path wsdl = fs::path(SharedDir()) / "fixtures/magento" / name;
  // Answers an empty string when the file is missing, which is what Unavailable tests for.
  return fs::exists(wsdl) ? wsdl.string() : std::string();
}

}  // namespace

std::string ReferenceWsdl() {
  return Fixture("magento-v2-wsi.wsdl");
}

std::string RpcReferenceWsdl() {
  return Fixture("magento-v2-rpc.wsdl");
}

std::string PhpSoapStore::Unavailable() {
  // Both descriptions must exist before php is checked, and the message names the folder that was
  // searched.
  if (ReferenceWsdl().empty() || RpcReferenceWsdl().empty())
    return "the Magento reference service descriptions (fixtures/magento/magento-v2-wsi.wsdl "
           "and magento-v2-rpc.wsdl) are not under " +
           SharedDir() + " (set JOV_SHARED_DIR, or configure with -DJOV_SHARED_DIR=<folder>)";
  if (!ProgramAvailable("php")) return "php is not installed";
  return {};
}

// Delegates with the configured default store script and no extra environment entries.
PhpSoapStore::PhpSoapStore(const std::string& wsdl) : PhpSoapStore(wsdl, JOV_STORE_SCRIPT, {}) {}

PhpSoapStore::PhpSoapStore(const std::string& wsdl, const std::string& script,
                           const std::vector<std::string>& extra)
    : dir_(MakeTempDir()), port_(FreePort()) {
  const std::string log = dir_ + "/requests.jsonl";
  // Creating the log empty up front lets Requests read it before any request arrives.
  std::ofstream(log).close();
  std::vector<std::string> env;
  // The child gets this process's whole environment, then STORE_WSDL, STORE_LOG and the extra
  // entries appended after them.
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back("STORE_WSDL=" + wsdl);
  env.push_back("STORE_LOG=" + log);
  env.insert(env.end(), extra.begin(), extra.end());
  std::vector<char*> envp;
  // envp points into the strings of env, so env must stay unchanged until the spawn.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string listen = "127.0.0.1:" + std::to_string(port_);
  // soap.wsdl_cache_enabled=0 turns off PHP's WSDL cache, so the store reads the description named
  // in STORE_WSDL instead of a cached copy.
  std::vector<std::string> argv = {"php", "-d",   "soap.wsdl_cache_enabled=0",
                                   "-S",  listen, script};
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  const std::string out = dir_ + "/php.log";
  // php's output and errors go to php.log, whose content becomes the error message if the server
  // never listens.
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  const int rc = posix_spawnp(&pid_, "php", &files, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) throw std::runtime_error("php could not be started");
  // Polls up to 100 times, 50 ms apart, for about five seconds, until the port accepts a
  // connection.
  for (int i = 0; i < 100 && !Accepts(port_); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!Accepts(port_)) throw std::runtime_error("php did not listen: " + ReadFile(out));
}

PhpSoapStore::~PhpSoapStore() {
  // pid_ is positive only after a successful spawn; waitpid reaps the terminated child before its
  // folder is removed.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  // The error_code overload keeps a removal failure from throwing out of the destructor.
  fs::remove_all(dir_, ignored);
}

std::string PhpSoapStore::WsdlUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/index.php/api/v2_soap/?wsdl=1";
}

std::vector<net::Json> PhpSoapStore::Requests() const {
  std::vector<net::Json> out;
  // Rereads the whole log on each call, so it returns every request logged since start, one JSON
  // value per non-empty line.
  std::istringstream lines(ReadFile(dir_ + "/requests.jsonl"));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) out.push_back(net::ParseJson(line));
  return out;
}

SchemaValidator::SchemaValidator(const std::string& wsdl) : dir_(MakeTempDir()) {
  pugi::xml_document doc;
  if (!doc.load_file(wsdl.c_str())) throw std::runtime_error("cannot read " + wsdl);
  // Takes the first element whose local name is schema, whatever its namespace prefix.
  pugi::xml_node schema = doc.select_node("//*[local-name()='schema']").node();
  pugi::xml_document xsd;
  pugi::xml_node copy = xsd.append_copy(schema);
  // Copies the xmlns: declarations of the description's root onto the schema unless it already
  // declares that prefix, so prefixed type references still resolve once the schema stands alone.
  for (pugi::xml_attribute a : doc.document_element().attributes())
    if (std::string_view(a.name()).starts_with("xmlns:") && !copy.attribute(a.name()))
      copy.append_attribute(a.name()) = a.value();
  // Written once here; each ValidateBody run reuses schema.xsd.
  xsd.save_file((dir_ + "/schema.xsd").c_str());
}

SchemaValidator::~SchemaValidator() {
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::string SchemaValidator::ValidateBody(const std::string& envelope) const {
  pugi::xml_document env;
  if (!env.load_string(envelope.c_str())) return "request is not XML";
  // Only the first element inside the envelope's Body is validated; the Envelope and Header
  // wrappers are dropped.
  pugi::xml_node body = soap::FirstElement(soap::ChildByLocalName(env.document_element(), "Body"));
  if (!body) return "request has an empty body";
  pugi::xml_document doc;
  pugi::xml_node copy = doc.append_copy(body);
  // Same prefix carrying as in the constructor, taken from the envelope's root element.
  for (pugi::xml_attribute a : env.document_element().attributes())
    if (std::string_view(a.name()).starts_with("xmlns:") && !copy.attribute(a.name()))
      copy.append_attribute(a.name()) = a.value();
  const std::string file = dir_ + "/body.xml";
  doc.save_file(file.c_str());
  const std::string out = dir_ + "/xmllint.out";
  // xmllint exits 0 when the body is valid; any other status, including -1 when it could not
  // start, returns the captured output, which may be empty if xmllint never ran.
  if (Run({"xmllint", "--noout", "--schema", dir_ + "/schema.xsd", file}, out) == 0) return {};
  return ReadFile(out);
}

}  // namespace magento::test
