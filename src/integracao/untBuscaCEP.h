#pragma once
// Postal-code lookup on the ViaCEP service: the state code and the IBGE city code.
#include <chrono>
#include <string>

namespace integracao {

// IBGE is always set (empty unless found); UF only when found. Never raises; every
// outcome goes to the daily log.
void BuscaCEP(const std::string& CEP, std::string& UF, const std::string& ProxyHost,
              std::string& IBGE, int ProxyPort);

inline constexpr const char* kViaCepEndereco = "https://viacep.com.br";

// The service's address (kViaCepEndereco unless replaced, by the settings or by tests).
// Empty turns the lookup off: BuscaCEP then finds nothing and asks nobody.
void SetViaCepBaseUrl(std::string url);

// Time-outs of a lookup: connecting and the whole request (10 s and 20 s unless replaced).
void SetViaCepTimeouts(std::chrono::milliseconds conexao, std::chrono::milliseconds total);

}  // namespace integracao
