#pragma once
// Postal-code lookup on the ViaCEP service: the state code and the IBGE city code.
#include <chrono>
#include <string>

namespace integracao {

// IBGE is always set (empty unless found); UF only when found. Never raises; every
// outcome goes to the daily log.
void BuscaCEP(const std::string& CEP, std::string& UF, const std::string& ProxyHost,
              std::string& IBGE, int ProxyPort);

// The service's address ("https://viacep.com.br" unless replaced, e.g. by tests).
void SetViaCepBaseUrl(std::string url);

// Time-outs of a lookup: connecting and the whole request (10 s and 20 s unless replaced).
void SetViaCepTimeouts(std::chrono::milliseconds conexao, std::chrono::milliseconds total);

}  // namespace integracao
