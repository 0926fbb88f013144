// Reading the settings file "JovECommerce.INI" and the connection file "Jov.INI".
#include "integracao/LeituraINI.h"
#include "integracao/PadroesINI.h"
#include "integracao/TProcJovECommerce.h"
#include "integracao/UntFuncoes.h"
#include "net/SecretMask.h"
#include "rtl/Files.h"
#include "rtl/IniFile.h"
#include "rtl/Strings.h"

// Both the reader and the writer below call this, so they open the same settings file.
std::string TProcJovECommerce::ArquivoINI() {
  return integracao::ArquivoConfiguracaoINI();
}

namespace {

// The "[PADRAO_<table>]" sections, scanned as text: header case matters here.
void LeDadosPadrao(const std::vector<std::string>& linhas, integracao::Configuracao& c) {
  // Points at the list that body lines go to, or is null outside a recognised default-value
  // section, so lines of [Site], [Exporta] and other sections are skipped.
  TListaDadosPadrao* lista = nullptr;
  for (const std::string& linha : linhas) {
    // Any line starting with '[' is a header and ends the current section. A header such as
    // "[padrao_entidade]" fails the case-sensitive prefix test and leaves the pointer null, so its
    // lines are dropped.
    if (!linha.empty() && linha[0] == '[') {
      lista = nullptr;
      if (linha.rfind("[PADRAO_", 0) == 0) {
        // Matching is by substring. A "[PADRAO_..." header that holds none of the three markers
        // leaves the pointer null.
        if (linha.find("_PEDIDO") != std::string::npos)
          lista = &c.FDadosPadraoPed;
        else if (linha.find("_PED_ITEN") != std::string::npos)
          lista = &c.FDadosPadraoItem;
        else if (linha.find("_ENTIDADE") != std::string::npos)
          lista = &c.FDadosPadraoCli;
      }
      // Headers themselves are never added to a list.
      continue;
    }
    // Every body line inside a matched section goes to AdicionaDadoPadrao, which decides what, if
    // anything, the line adds.
    if (lista) AdicionaDadoPadrao(*lista, linha);
  }
}

// Platforms whose [Site] Usuario holds a key or token, not a user's name: Mercos' company
// token, the consumer keys of WooCommerce and Tray, the API keys of Bling, Loja Integrada
// and Shopify, the app keys of VTEX and Tray Corp, the tokens of Ideris and Magento Qel,
// Nuvemshop's client secret.
bool UsuarioEhSegredo(TComunicacao plataforma) {
  using enum TComunicacao;
  // A linear scan over a fixed list of eleven connectors. Any other value, cNenhum included, gives
  // false.
  for (TComunicacao p : {cMeusPedidos, cWooCommerce, cTrayBis2Bis, cBling, cLojaIntegrada, cShopify,
                         cVTex, cTrayCorp, cIderis, cMagentoQel, cNuvemShop})
    if (p == plataforma) return true;
  return false;
}

}  // namespace

integracao::Configuracao integracao::LeConfiguracao(const rtl::IniFile& ini) {
  // Starts from the member defaults declared in Configuracao.
  Configuracao c;
  // Every default comes from the one table the configurator reads too.
  auto texto = [&](const char* secao, const char* chave) {
    // The default is looked up per section and key, so an absent key yields the table's value
    // rather than an empty string.
    return ini.ReadString(secao, chave, integracao::PadraoINIDe(secao, chave));
  };
  auto inteiro = [&](const char* secao, const char* chave) {
    // The table holds text. A default that is not a number becomes 0.
    const int padrao = rtl::StrToIntDef(integracao::PadraoINIDe(secao, chave), 0);
    // An empty optional means the key is present but not a whole number, so both a missing key and
    // an unreadable value give padrao. For example, Cor=abc reads as 80, the table's default.
    return integracao::LeInteiroINI(ini, secao, chave, padrao).value_or(padrao);
  };
  auto sim = [&](const char* secao, const char* chave) {
    // In the tests, the value "S" reads as true while a lower-case "s" reads as false.
    return ini.ReadSN(secao, chave, integracao::PadraoINIDe(secao, chave));
  };
  const int nenhum = static_cast<int>(TComunicacao::cNenhum);
  // Opcao uses the same integer reader, but its default is cNenhum rather than a table entry.
  int opcao = integracao::LeInteiroINI(ini, "OPCAO", "Opcao", nenhum).value_or(nenhum);
  // A number that is not a known connector also falls back to cNenhum, so the enum never holds an
  // unknown value. For example, Opcao=13 gives cShopify.
  c.FComunicacao =
      IsConnectorNumber(opcao) ? static_cast<TComunicacao>(opcao) : TComunicacao::cNenhum;

  c.FEnderECommerce = texto("Site", "Endereco");
  c.FUsuario = texto("Site", "Usuario");
  c.FSenha = texto("Site", "Senha");
  c.FPorta = texto("Site", "Porta");
  c.FCodAut = texto("Site", "CodAut");
  c.FToken = texto("Site", "Token");
  c.FTokenSeg = texto("Site", "TokenSeg");
  c.FUsuarioNuvem = texto("Site", "UsuarioNuvem");
  c.FCode = texto("Site", "Code");
  c.FLoja = texto("Site", "Loja");
  c.FCertSSL = sim("Site", "CertSSL");
  // Unreadable or empty text gives DataInicialPadrao. With the clock at noon on 13/12/2026, that
  // is the 12th at midnight.
  c.FDataInicial = rtl::StrToDateDef(texto("Site", "Data"), integracao::DataInicialPadrao());
  c.FStatusPed = texto("Site", "StatusPedido");
  c.FTipoCliente = texto("Site", "TipoCliente");
  c.FEmailDestErro = texto("Outros", "Email");

  // Text with commas becomes a vector. For example, "01,02" gives {"01", "02"}.
  c.FTabela = integracao::ListaValores(texto("Exporta", "Tabela"));
  c.FDeposito = integracao::ListaValores(texto("Exporta", "Deposito"));
  c.FColecao = integracao::ListaValores(texto("Exporta", "Colecao"));
  c.FCorAtributo = inteiro("Atributo", "Cor");
  c.FTamAtributo = inteiro("Atributo", "Tamanho");
  c.FPastaImagens = texto("Site", "Imagens");
  c.FPastaImagensCores = texto("Site", "ImagensCores");

  c.FbExpProdutos = sim("Exporta", "Produtos");
  c.FbExpMateriais = sim("Exporta", "Materiais");
  c.FbExpCoresTamanhos = sim("Exporta", "Cores/Tamanhos");
  c.FbExpClientes = sim("Exporta", "Clientes");
  c.FbExpDescProdutos = sim("Exporta", "AlteraDescricaoProdutos");
  c.FbExpRastreamento = sim("Exporta", "Rastreamento");
  c.FbExpTabPrecos = sim("Exporta", "TabelasPrecos");
  c.FbExpOBSProduto = sim("Exporta", "OBSProduto");
  c.FbExpCategorias = sim("Exporta", "Categorias");
  c.FbExpMVA = sim("Exporta", "MVA");
  c.FbExpMarcaProduto = sim("Exporta", "MarcaProduto");
  c.FbSalvarExcecao = sim("Exporta", "SalvarExcecao");
  c.FbExpCondPag = sim("Exporta", "CondicaoPag");
  c.FbExpFormaPag = sim("Exporta", "FormaPag");
  c.FGrpCliente = inteiro("Atributo", "GrupoCliente");

  c.FbPrecosSite = sim("Importa", "PrecosSite");
  c.FbDescontoSite = sim("Importa", "DescontoSite");
  c.FbAlteraClientes = sim("Importa", "AlteraClientes");
  c.FEmpresa = texto("Importa", "Empresa");
  c.FVencBoleto = texto("Importa", "VencBoleto");
  c.FPlataforma = texto("Importa", "Plataforma");

  c.FEnderecoProxy = texto("Proxy", "Endereco");
  c.FPortaProxy = inteiro("Proxy", "Porta");

  // Default-value sections come from the raw lines. The key reader ignores case ([SITE] answers
  // for "Site"), but header case matters here.
  LeDadosPadrao(ini.Lines(), c);
  // The store's credentials: no log line, event or dump shows them from now on.
  for (const std::string* segredo : {&c.FSenha, &c.FToken, &c.FTokenSeg, &c.FCode, &c.FCodAut})
    net::RegisterSecretValue(*segredo);
  // For all other connectors, Usuario stays readable in logs.
  if (UsuarioEhSegredo(c.FComunicacao)) net::RegisterSecretValue(c.FUsuario);
  return c;
}

bool TProcJovECommerce::BuscaDadosINI() {
  RegistraLog("Inicio de Leitura do INI", "I");
  rtl::IniFile ini(ArquivoINI());
  // A missing file logs the reason and still closes the start/end log pair. The current settings
  // are left untouched.
  if (!ini.Exists()) {
    RegistraLog(integracao::ErroLeituraINI(ini), "E");
    RegistraLog("Termino de Leitura do INI", "I");
    return false;
  }
  // Replaces every setting in the Configuracao base at once. Members of TProcJovECommerce outside
  // that base keep their values.
  static_cast<integracao::Configuracao&>(*this) = integracao::LeConfiguracao(ini);
  RegistraLog("Termino de Leitura do INI", "I");
  return true;
}

void TProcJovECommerce::GravaDataINI() {
  rtl::IniFile ini(ArquivoINI());
  // Without a settings file, nothing is written and nothing is logged.
  if (!ini.Exists()) return;
  rtl::TDateTime data = rtl::Date();
  // An earlier failure date replaces today, so the next pass restarts from it. The int cast drops
  // the time of day, and a value of 0 or less is ignored.
  if (FDataFalha > 0 && FDataFalha < data) data = static_cast<int>(FDataFalha);
  // Only the Data key is rewritten. The tests show the rest of the file kept exactly as written.
  if (!ini.WriteString("Site", "Data", rtl::DateToStr(data)))
    RegistraLog("Não foi possível gravar a data no arquivo INI: " + ini.WriteError(), "E");
}

void TProcJovECommerce::BuscaDadosConexao() {
  // Returns quietly on success. On failure, an empty FileReadError result means the file was not
  // found; otherwise the text is the read error.
  if (LeDadosConexao(ArquivoConexao(), FDadosConexao)) return;
  const std::string erro = rtl::FileReadError(ArquivoConexao());
  if (erro.empty())
    RegistraLog("Não encontrou o arquivo INI do Banco de Dados " + ArquivoConexao(), "E");
  else
    RegistraLog("Não foi possível ler o arquivo INI do Banco de Dados " + ArquivoConexao() + ": " +
                    erro,
                "E");
}
