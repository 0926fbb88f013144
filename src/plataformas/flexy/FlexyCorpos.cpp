/*
 * Builds the JSON bodies sent to Flexy from the current record of a data::DataSet. Each field is
 * read by name through Texto or Numero with the format settings the caller passes. Customer,
 * product, variant and price-list bodies come from rows, while price-table, invoice and status
 * bodies come from plain strings. Custom products link to their variants and related colours
 * through reference codes built the same way: code-colour for the product and code-colour-size for
 * a variant.
 */
#include "plataformas/flexy/FlexyCorpos.h"

#include <cmath>

#include "integracao/UntFuncoes.h"
#include "jovlib/data/DataSet.h"
#include "jovlib/data/FieldConvert.h"
#include "plataformas/flexy/FlexyTextos.h"
#include "rtl/Strings.h"

namespace flexy {

namespace {

// Converts the named field's value to a double through data::ValueToFloat, using the caller's fs.
double Numero(const data::DataSet& linha, std::string_view campo, const rtl::FormatSettings& fs) {
  return data::ValueToFloat(linha.FieldByName(campo).Value(), fs);
}

// Clamps negatives to 0, so -3.5 gives 0 and 2.25 stays; used for stock and weight.
double NaoNegativo(double v) {
  return v < 0 ? 0 : v;
}

// The first blank line break of a note becomes one blank.
std::string Descricao(const data::DataSet& linha, std::string_view campo,
                      const rtl::FormatSettings& fs) {
  return rtl::StringReplace(Texto(linha, campo, fs), "\r\n\r\n", " ", false);
}

// Stock as a whole number: the quantity is clamped to 0, then truncated toward zero, so 7.9 sends
// 7 and -2 sends 0.
net::Json Estoque(const data::DataSet& linha, const rtl::FormatSettings& fs) {
  const double quantidade = NaoNegativo(Numero(linha, "QUANTIDADE", fs));
  return net::Json{{"quantity", static_cast<long long>(std::trunc(quantidade))}};
}

// Valid only with exactly 13 characters whose last one equals the last character DigitoEAN13
// returns for the first twelve. An empty code fails the length test.
bool EAN13Valido(const std::string& codigo) {
  return rtl::Length(codigo) == 13 &&
         integracao::DigitoEAN13(codigo.substr(0, 12)).back() == codigo.back();
}

// The categories member is added only when Categorias returns non-null, that is when GENERO and
// CATEGORIA are both non-blank. Otherwise the product has no categories member at all.
void AdicionaCategorias(net::Json& produto, const data::DataSet& linha,
                        const rtl::FormatSettings& fs) {
  net::Json categorias = Categorias(Texto(linha, "GENERO", fs), Texto(linha, "CATEGORIA", fs));
  if (!categorias.is_null()) produto["categories"] = std::move(categorias);
}

}  // namespace

// Converts the value with the field's own data type, so numbers and dates become text in fs's
// format.
std::string Texto(const data::DataSet& linha, std::string_view campo,
                  const rtl::FormatSettings& fs) {
  const data::Field& f = linha.FieldByName(campo);
  return data::ValueToString(f.Value(), f.DataType(), fs);
}

// TIPO "1" gives a person: NOME and FANTASIA become first and last name, gender is fixed at 1, and
// dateOfBirth is formatted from hoje rather than from a row field. Any other TIPO gives a company
// with NOME as both company name and responsible. CNPJ, INSCRICAO and CEP_ENT keep digits only, so
// "529.982.247-25" becomes "52998224725".
net::Json CorpoCliente(const data::DataSet& c, rtl::TDateTime hoje, const rtl::FormatSettings& fs) {
  auto t = [&](std::string_view campo) { return Texto(c, campo, fs); };
  net::Json corpo = net::Json::object();
  corpo["identityNumber"] = integracao::SoNumeros(t("CNPJ"));
  if (t("TIPO") == "1") {
    corpo["firstName"] = t("NOME");
    corpo["lastName"] = t("FANTASIA");
    corpo["gender"] = 1;
    corpo["dateOfBirth"] = rtl::FormatDateTime("yyyy-mm-dd", hoje, fs);
  } else {
    corpo["companyName"] = t("NOME");
    corpo["tradeName"] = t("FANTASIA");
    corpo["responsible"] = t("NOME");
    corpo["freeStateRegistration"] = "true";
    corpo["stateRegistration"] = integracao::SoNumeros(t("INSCRICAO"));
  }
  corpo["primaryPhone"] = t("TELEFONE");
  corpo["secondPhone"] = t("FAX");
  corpo["address"] = net::Json{{"postCode", integracao::SoNumeros(t("CEP_ENT"))},
                               {"city", t("NOME_CID")},
                               {"state", t("COD_EST")},
                               {"country", t("NOME_PAIS")},
                               {"street", t("END_ENT")},
                               {"district", t("BAIRRO_ENT")},
                               {"number", t("NUM_ENT")}};
  corpo["email"] = t("EMAIL");
  // enabled, like freeStateRegistration, is sent as the string "true", not as a JSON boolean.
  corpo["enabled"] = "true";
  return corpo;
}

// A later valid code overwrites an earlier one, so a valid BARRACLI beats BARRA. A 14-digit
// BARRACLI whose last digit matches DigitoGTIN drops its first digit and gets a new EAN-13 check
// digit on the other twelve: "17891234567892" gives "7891234567895". Otherwise a valid 13-digit
// BARRACLI is taken as it is.
std::string CodigoBarras(std::string_view barra, std::string_view barraCli) {
  std::string codigo;
  const std::string b = integracao::LimpaInscricao(barra, true);
  if (EAN13Valido(b)) codigo = b;
  const std::string g = integracao::LimpaInscricao(barraCli, true);
  if (rtl::Length(g) == 14 && integracao::DigitoGTIN(g) == g.substr(13, 1))
    codigo = integracao::DigitoEAN13(g.substr(1, 12));
  else if (EAN13Valido(g))
    codigo = g;
  return codigo;
}

// Both texts are trimmed, and a blank one gives JSON null. The gender is upper-cased and only its
// first letter is checked, so "f" and "Feminino" both give "feminino", while "x" is kept as "X".
net::Json Categorias(std::string_view genero, std::string_view categoria) {
  if (rtl::Trim(genero).empty() || rtl::Trim(categoria).empty()) return nullptr;
  std::string g = rtl::AnsiUpperCase(rtl::Trim(genero));
  if (g.starts_with("F"))
    g = "feminino";
  else if (g.starts_with("M"))
    g = "masculino";
  else if (g.starts_with("U"))
    g = "unisex";
  return net::Json::array({g, rtl::AnsiUpperCase(rtl::Trim(categoria))});
}

// stockControl and the simple product type are fixed. The four descriptions come from OBS to OBS3,
// each passed through Descricao.
net::Json ProdutoSimples(const data::DataSet& linha, const rtl::FormatSettings& fs) {
  net::Json produto = net::Json::object();
  produto["ncm"] = Texto(linha, "CODIGONCM", fs);
  produto["ipi"] = Numero(linha, "IPI", fs);
  produto["descriptionGroup"] =
      net::Json::array({net::Json{{"descriptionOne", Descricao(linha, "OBS", fs)},
                                  {"descriptionTwo", Descricao(linha, "OBS1", fs)},
                                  {"descriptionThree", Descricao(linha, "OBS2", fs)},
                                  {"descriptionFour", Descricao(linha, "OBS3", fs)}}});
  produto["referenceCode"] = Texto(linha, "CODIGO", fs);
  produto["stockControl"] = 1;
  produto["productType"] = "product.type.simple";
  AdicionaCategorias(produto, linha, fs);
  return produto;
}

// eanCode is null when CodigoBarras finds no valid code, so a code failing its check is not sent.
// The variant is always the master, with price from PRECO_PADRAO, the given precos, and weight
// clamped to 0.
net::Json VarianteSimples(const data::DataSet& linha, const net::Json& precos,
                          const rtl::FormatSettings& fs) {
  const std::string ean = CodigoBarras(Texto(linha, "BARRA", fs), Texto(linha, "BARRACLI", fs));
  net::Json variante = net::Json::object();
  variante["eanCode"] = rtl::Trim(ean).empty() ? net::Json(nullptr) : net::Json(ean);
  variante["referenceCode"] = Texto(linha, "CODIGO", fs);
  variante["price"] = Numero(linha, "PRECO_PADRAO", fs);
  variante["priceList"] = precos;
  variante["master"] = 1;
  variante["stock"] = Estoque(linha, fs);
  variante["dimesionGroup"] = net::Json{{"weight", NaoNegativo(Numero(linha, "PESO", fs))}};
  return variante;
}

// Each row gives one priceList entry: its REGIAO as the criteria and its PRECO_00 as the price.
net::Json PrecoLista(const data::DataSet& linha, const rtl::FormatSettings& fs) {
  return net::Json{{"criteria", Texto(linha, "REGIAO", fs)},
                   {"price", Numero(linha, "PRECO_00", fs)}};
}

// The name joins code and colour with their descriptions in capitalised words: CODIGO "100",
// DESCRICAO "CAMISA POLO", COR "02" and DESCOR "AZUL" give "100-Camisa Polo|02-Azul".
// referenceCode "100-02" is the prefix of every variant's code. BARRA is sent as read, without the
// check CodigoBarras makes, and is null when empty.
net::Json ProdutoCustom(const data::DataSet& linha, const rtl::FormatSettings& fs) {
  const std::string codigo = Texto(linha, "CODIGO", fs);
  const std::string cor = Texto(linha, "COR", fs);
  const std::string barra = Texto(linha, "BARRA", fs);
  net::Json produto = net::Json::object();
  produto["name"] = codigo + "-" + CapitalizaPalavras(Texto(linha, "DESCRICAO", fs)) + "|" + cor +
                    "-" + CapitalizaPalavras(Texto(linha, "DESCOR", fs));
  produto["referenceCode"] = codigo + "-" + cor;
  produto["stockControl"] = 1;
  produto["productType"] = "product.type.custom";
  produto["eanCode"] = barra.empty() ? net::Json(nullptr) : net::Json(barra);
  return produto;
}

// referenceCode extends the product's code with TAM, giving for example "100-02-P", the form
// Relacionamentos lists. master becomes 1 or 0, and the price is PRECO_00, not PRECO_PADRAO.
net::Json VarianteCustom(const data::DataSet& linha, bool master, const rtl::FormatSettings& fs) {
  const std::string tam = Texto(linha, "TAM", fs);
  net::Json variante = net::Json::object();
  variante["master"] = master ? 1 : 0;
  variante["presentation"] = tam;
  variante["referenceCode"] =
      Texto(linha, "CODIGO", fs) + "-" + Texto(linha, "COR", fs) + "-" + tam;
  variante["price"] = Numero(linha, "PRECO_00", fs);
  variante["stock"] = Estoque(linha, fs);
  return variante;
}

// Splits at commas and trims each piece, skipping the empty ones, so "100-02-P, ,100-03-M " gives
// two entries. Each entry is a see-also link in the other-colors group. An empty list gives an
// empty array, not null.
net::Json Relacionamentos(std::string_view lista) {
  net::Json relacionados = net::Json::array();
  for (const std::string& peca : rtl::Split(lista, ',')) {
    const std::string variante = rtl::Trim(peca);
    if (variante.empty()) continue;
    relacionados.push_back(net::Json{{"typeReferenceCode", "product.related.type.seealso"},
                                     {"groupReferenceCode", "other-colors"},
                                     {"variantReferenceCode", variante}});
  }
  return relacionados;
}

net::Json CorpoTabelaPreco(const std::string& codigo, const std::string& nome) {
  return net::Json{{"name", nome}, {"referenceCode", codigo}};
}

// The invoice object nests the number, the access key and the order, with a fixed portal URL.
net::Json CorpoNota(const std::string& fatura, const std::string& chave,
                    const std::string& pedido) {
  return net::Json{{"invoice",
                    {{"code", fatura},
                     {"secret", chave},
                     {"url", "http://www.nfe.fazenda.gov.br/portal/principal.aspx"},
                     {"order", pedido}}}};
}

net::Json CorpoStatus(const std::string& pedido, const std::string& status) {
  return net::Json{{"number", pedido}, {"status", status}};
}

}  // namespace flexy
