/*
 * Holds every settings-file key with its default in one static table, in the file's order, and
 * answers from it. It returns the whole table as a span, one key's default, the file's path in the
 * program folder, and yesterday as the default start date.
 */
#include "integracao/PadroesINI.h"

#include "integracao/untBuscaCEP.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace integracao {

namespace {

// Names repeat across sections (Endereco and Porta under both Site and Proxy), so a key is
// identified only together with its section.
const PadraoINI kPadroes[] = {
    {"Opcao", "Opcao", "0"},
    {"Site", "Tempo", "1"},
    {"Site", "Endereco", ""},
    {"Site", "Usuario", ""},
    {"Site", "Senha", ""},
    {"Site", "StatusPedido", ""},
    {"Site", "Data", ""},
    {"Site", "TipoCliente", ""},
    {"Site", "Porta", ""},
    {"Site", "CodAut", ""},
    {"Site", "Token", ""},
    {"Site", "TokenSeg", ""},
    {"Site", "UsuarioNuvem", ""},
    {"Site", "Code", ""},
    {"Site", "Loja", ""},
    {"Site", "CertSSL", "N"},
    {"Site", "Imagens", ""},
    {"Site", "ImagensCores", ""},
    {"Outros", "Email", ""},
    {"Outros", "ConsultaCEP", kViaCepEndereco},
    {"Exporta", "Tabela", ""},
    {"Exporta", "Deposito", ""},
    {"Exporta", "Colecao", ""},
    {"Exporta", "Produtos", "N"},
    {"Exporta", "Cores/Tamanhos", "N"},
    {"Exporta", "AlteraDescricaoProdutos", "N"},
    {"Exporta", "Rastreamento", "N"},
    {"Exporta", "Clientes", "N"},
    {"Exporta", "MVA", "N"},
    {"Exporta", "SalvarExcecao", "N"},
    {"Exporta", "TabelasPrecos", "N"},
    {"Exporta", "Materiais", "N"},
    {"Exporta", "Categorias", "N"},
    {"Exporta", "MarcaProduto", "N"},
    {"Exporta", "CondicaoPag", "N"},
    {"Exporta", "FormaPag", "N"},
    {"Exporta", "OBSProduto", "N"},
    {"Atributo", "Cor", "80"},
    {"Atributo", "Tamanho", "133"},
    {"Atributo", "GrupoCliente", "0"},
    {"Importa", "PrecosSite", "S"},
    {"Importa", "DescontoSite", "S"},
    {"Importa", "AlteraClientes", "S"},
    {"Importa", "Empresa", ""},
    {"Importa", "VencBoleto", ""},
    {"Importa", "Plataforma", ""},
    {"Proxy", "Endereco", ""},
    {"Proxy", "Porta", "0"},
};

}  // namespace

std::span<const PadraoINI> PadroesINI() {
  return kPadroes;
}

std::string PadraoINIDe(std::string_view secao, std::string_view chave) {
  // A linear, case-insensitive scan where the first entry matching both section and key wins; ""
  // comes back both for an unknown key and for a key whose default is empty.
  for (const PadraoINI& p : kPadroes)
    if (rtl::SameText(secao, p.secao) && rtl::SameText(chave, p.chave)) return p.valor;
  return "";
}

std::string ArquivoConfiguracaoINI() {
  return rtl::ProgramFolder() + "JovECommerce.INI";
}

rtl::TDateTime DataInicialPadrao() {
  // TDateTime counts in days, so one less is the day before today.
  return rtl::Date() - 1;
}

}  // namespace integracao
