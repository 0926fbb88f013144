// Reading the settings file "JovECommerce.INI" and the connection file "Jov.INI".
#include "integracao/LeituraINI.h"
#include "integracao/TProcJovECommerce.h"
#include "integracao/UntFuncoes.h"
#include "rtl/Files.h"
#include "rtl/IniFile.h"
#include "rtl/Strings.h"

std::string TProcJovECommerce::ArquivoINI() {
  return rtl::ProgramFolder() + "JovECommerce.INI";
}

bool TProcJovECommerce::BuscaDadosINI() {
  RegistraLog("Inicio de Leitura do INI", "I");
  rtl::IniFile ini(ArquivoINI());
  if (!ini.Exists()) {
    RegistraLog("Não encontrou o arquivo INI " + ini.FileName(), "E");
    RegistraLog("Termino de Leitura do INI", "I");
    return false;
  }
  auto texto = [&](const char* secao, const char* chave, const char* padrao = "") {
    return ini.ReadString(secao, chave, padrao);
  };
  auto inteiro = [&](const char* secao, const char* chave, int padrao) {
    return integracao::LeInteiroINI(ini, secao, chave, padrao).value_or(padrao);
  };
  auto sim = [&](const char* secao, const char* chave, const char* padrao) {
    return ini.ReadSN(secao, chave, padrao);
  };
  int opcao = inteiro("OPCAO", "Opcao", static_cast<int>(TComunicacao::cNenhum));
  FComunicacao =
      IsConnectorNumber(opcao) ? static_cast<TComunicacao>(opcao) : TComunicacao::cNenhum;

  FEnderECommerce = texto("Site", "Endereco");
  FUsuario = texto("Site", "Usuario");
  FSenha = texto("Site", "Senha");
  FPorta = texto("Site", "Porta");
  FCodAut = texto("Site", "CodAut");
  FToken = texto("Site", "Token");
  FTokenSeg = texto("Site", "TokenSeg");
  FUsuarioNuvem = texto("Site", "UsuarioNuvem");
  FCode = texto("Site", "Code");
  FLoja = texto("Site", "Loja");
  FCertSSL = sim("Site", "CertSSL", "N");
  rtl::TDateTime ontem = rtl::Date() - 1;
  FDataInicial = rtl::StrToDateDef(texto("Site", "Data", ""), ontem);
  FStatusPed = texto("Site", "StatusPedido");
  FTipoCliente = texto("Site", "TipoCliente");
  FEmailDestErro = texto("Outros", "Email");

  FTabela = integracao::ListaValores(texto("Exporta", "Tabela"));
  FDeposito = integracao::ListaValores(texto("Exporta", "Deposito"));
  FColecao = integracao::ListaValores(texto("Exporta", "Colecao"));
  FCorAtributo = inteiro("Atributo", "Cor", 80);
  FTamAtributo = inteiro("Atributo", "Tamanho", 133);
  FPastaImagens = texto("Site", "Imagens");
  FPastaImagensCores = texto("Site", "ImagensCores");

  FbExpProdutos = sim("Exporta", "Produtos", "N");
  FbExpMateriais = sim("Exporta", "Materiais", "N");
  FbExpCoresTamanhos = sim("Exporta", "Cores/Tamanhos", "N");
  FbExpClientes = sim("Exporta", "Clientes", "N");
  FbExpDescProdutos = sim("Exporta", "AlteraDescricaoProdutos", "N");
  FbExpRastreamento = sim("Exporta", "Rastreamento", "N");
  FbExpTabPrecos = sim("Exporta", "TabelasPrecos", "N");
  FbExpOBSProduto = sim("Exporta", "OBSProduto", "N");
  FbExpCategorias = sim("Exporta", "Categorias", "N");
  FbExpMVA = sim("Exporta", "MVA", "N");
  FbExpMarcaProduto = sim("Exporta", "MarcaProduto", "N");
  FbSalvarExcecao = sim("Exporta", "SalvarExcecao", "N");
  FbExpCondPag = sim("Exporta", "CondicaoPag", "N");
  FbExpFormaPag = sim("Exporta", "FormaPag", "N");
  FGrpCliente = inteiro("Atributo", "GrupoCliente", 0);

  FbPrecosSite = sim("Importa", "PrecosSite", "S");
  FbDescontoSite = sim("Importa", "DescontoSite", "S");
  FbAlteraClientes = sim("Importa", "AlteraClientes", "S");
  FEmpresa = texto("Importa", "Empresa");
  FVencBoleto = texto("Importa", "VencBoleto");
  FPlataforma = texto("Importa", "Plataforma");

  FEnderecoProxy = texto("Proxy", "Endereco");
  FPortaProxy = inteiro("Proxy", "Porta", 0);

  LeDadosPadrao(ini.Lines());
  RegistraLog("Termino de Leitura do INI", "I");
  return true;
}

// The "[PADRAO_<table>]" sections, scanned as text: header case matters here.
void TProcJovECommerce::LeDadosPadrao(const std::vector<std::string>& linhas) {
  bool pedido = false, item = false, cliente = false;
  for (const std::string& linha : linhas) {
    if (!linha.empty() && linha[0] == '[') {
      pedido = item = cliente = false;
      if (linha.rfind("[PADRAO_", 0) == 0) {
        pedido = linha.find("_PEDIDO") != std::string::npos;
        item = linha.find("_PED_ITEN") != std::string::npos;
        cliente = linha.find("_ENTIDADE") != std::string::npos;
      }
      continue;
    }
    if (pedido)
      AdicionaDadoPadrao(FDadosPadraoPed, linha);
    else if (item)
      AdicionaDadoPadrao(FDadosPadraoItem, linha);
    else if (cliente)
      AdicionaDadoPadrao(FDadosPadraoCli, linha);
  }
}

void TProcJovECommerce::GravaDataINI() {
  rtl::IniFile ini(ArquivoINI());
  if (!ini.Exists()) return;
  rtl::TDateTime data = rtl::Date();
  if (FDataFalha > 0 && FDataFalha < data) data = static_cast<int>(FDataFalha);
  if (!ini.WriteString("Site", "Data", rtl::DateToStr(data)))
    RegistraLog("Não foi possível gravar a data no arquivo INI", "E");
}

void TProcJovECommerce::BuscaDadosConexao() {
  if (!LeDadosConexao(ArquivoConexao(), FDadosConexao))
    RegistraLog("Não encontrou o arquivo INI do Banco de Dados " + ArquivoConexao(), "E");
}
