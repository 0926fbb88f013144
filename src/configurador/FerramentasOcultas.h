#pragma once
// The pieces of the window's hidden tools that do not need the window: the request
// tester's address and headers, the Tray SKU, and the lines of the Bis2Bis customer file.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ferramentas {

// `base` + `busca` as they stand, then the parameter lines unchanged: "?" before the
// first, "&" before each further one.
std::string EnderecoRequisicao(const std::string& base, const std::string& busca,
                               const std::vector<std::string>& parametros);

// A header line "name=value" (trimmed; split at the first "="); none for a line without
// a name before an "=".
std::optional<std::pair<std::string, std::string>> CabecalhoRequisicao(const std::string& linha);

// The SKU of an ERP row as the Tray store keeps it: code and colour joined, "-", size.
std::string SkuTray(const std::string& codigo, const std::string& cor, const std::string& tam);

// The customer file's first line.
extern const char* const kCabecalhoClientes;

// One customer of the file: a person's (TIPO "1") name split at its first blank; a name
// without a blank, and any other kind of customer, is all first name with "-" as last
// name. `senha`: the password hash of the customer.
std::string LinhaCliente(const std::string& nome, const std::string& email, const std::string& cnpj,
                         const std::string& tipo, const std::string& senha);

// The codes of a comma list of the window's selections, trimmed, blanks left out.
std::vector<std::string> Codigos(const std::string& lista);

// A salted hash of a new random password, as the store's customer import reads it: 32
// lower-case hex digits of MD5(salt + password), ":", a two-digit salt. A new one per call.
std::string SenhaAleatoria();

}  // namespace ferramentas
