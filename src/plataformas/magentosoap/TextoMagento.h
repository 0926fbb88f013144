#pragma once
// The text routines of the Magento SOAP connectors: names and street lines as the stores
// send them, cut into the ERP's columns.
#include <string>
#include <string_view>

namespace plataformas::magentosoap {

// Trimmed and upper-cased.
std::string Normaliza(std::string_view texto);

// The n-th part (from 1) of a text cut at "|", a part counting only when a "|" closes it;
// a text without "|" is answered whole (trimmed); "" when there are fewer parts.
std::string ParteTexto(std::string_view texto, int n);

struct Endereco {
  std::string rua, numero, complemento, bairro;
};

// A street of up to four lines (street, number, complement, district) separated by "|",
// CR or LF (a CR LF pair leaves an empty part between them), and also by "@" when
// `arroba`; each part normalised.
Endereco SeparaEndereco(std::string_view rua, bool arroba = false);

// First, middle (when not blank) and last name, normalised and joined by blanks.
std::string JuntaNome(std::string_view primeiro, std::string_view meio, std::string_view ultimo);

// An integer id sent as text; -1 when it is not a number (a guest's empty id).
int IdInteiro(std::string_view texto);

}  // namespace plataformas::magentosoap
