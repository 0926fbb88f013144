#pragma once
// Row digests that decide whether a product row changed since its last send, and the link
// (platform id and digest) written back to the product's item rows.
#include <optional>
#include <string>
#include <vector>

#include "integracao/TComunicacao.h"
#include "rtl/FormatSettings.h"

namespace data {
class DataSet;
}

// MD5 of the text as 32 upper-case hex digits; every character above code 127 counts as
// "?" (one byte per character).
std::string GeraMD5(const std::string& texto);

// The one row digest: the texts of the current row's fields (written with `fs`) joined in
// field order, leaving out the fields named in `excluidos` (any case); a field that cannot
// be read counts as empty; a blank joined text gives the empty digest.
std::string MD5Linha(const data::DataSet& linha, const std::vector<std::string>& excluidos,
                     const rtl::FormatSettings& fs);

// MD5Linha with the system's number format. For Tipo "P" the fields PRODUCT_ID and MD5 are
// left out (and, for QCommerce, REGIAO, PRECO_00 and DESTABELA).
std::string MD5Registro(const data::DataSet& dataSet, const std::string& tipo,
                        TComunicacao plataforma);

namespace integracao {

// What is written back to the active PA_ITEN rows of the selected deposits after a send:
// the rows of `codigo`, narrowed to a colour and a size when given.
struct VinculoProduto {
  std::string codigo;
  std::optional<std::string> cor, tam;
  std::optional<std::string> id;  // ID_ECOM; none: left as stored
  std::string md5;
  std::optional<std::string> lote = std::nullopt;  // narrows to one batch (PA_ITEN.LOTE) when given
  // "code-colour-size" with the parts given, for log lines.
  std::string Nome() const { return codigo + (cor ? "-" + *cor : "") + (tam ? "-" + *tam : ""); }
};

}  // namespace integracao
