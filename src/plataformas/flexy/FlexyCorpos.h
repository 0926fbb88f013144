#pragma once
// The bodies the Flexy connector sends, built from the current row of an ERP query or
// export dataset. Texts of fields go through the connector's own number format.
#include <string>
#include <string_view>

#include "net/Json.h"
#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"

namespace data {
class DataSet;
}

namespace flexy {

// The text of a field of the current row; "" for null.
std::string Texto(const data::DataSet& linha, std::string_view campo,
                  const rtl::FormatSettings& fs);

// A customer of the ERP's customer query, sent as a person when TIPO is "1".
net::Json CorpoCliente(const data::DataSet& cliente, rtl::TDateTime hoje,
                       const rtl::FormatSettings& fs);

// The EAN-13 to send: a valid 14-digit BARRACLI (without its packing indicator) wins over
// a valid 13-digit BARRACLI, which wins over a valid BARRA; "" when none is valid.
std::string CodigoBarras(std::string_view barra, std::string_view barraCli);

// ["feminino" | "masculino" | "unisex" | the gender in upper case, the category in upper
// case], or null when either is blank.
net::Json Categorias(std::string_view genero, std::string_view categoria);

// The product of the simple shape without its name, variants and tax margins, and its one
// variant without presentation, with `precos`, the price list of every export row.
net::Json ProdutoSimples(const data::DataSet& linha, const rtl::FormatSettings& fs);
net::Json VarianteSimples(const data::DataSet& linha, const net::Json& precos,
                          const rtl::FormatSettings& fs);
// The row's price in one price list: {criteria, price}.
net::Json PrecoLista(const data::DataSet& linha, const rtl::FormatSettings& fs);

// The product of the custom shape (one code and colour), without variants.
net::Json ProdutoCustom(const data::DataSet& linha, const rtl::FormatSettings& fs);
// One size of a custom product.
net::Json VarianteCustom(const data::DataSet& linha, bool master, const rtl::FormatSettings& fs);
// "code-colour-size,..." as the products of the other colours.
net::Json Relacionamentos(std::string_view lista);

net::Json CorpoTabelaPreco(const std::string& codigo, const std::string& nome);
net::Json CorpoNota(const std::string& fatura, const std::string& chave, const std::string& pedido);
net::Json CorpoStatus(const std::string& pedido, const std::string& status);

}  // namespace flexy
