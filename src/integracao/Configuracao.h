#pragma once
// The settings of one pass, read from "JovECommerce.INI" in one go.
#include <string>
#include <vector>

#include "integracao/TComunicacao.h"
#include "integracao/TListaObjetos.h"
#include "rtl/DateTime.h"

namespace rtl {
class IniFile;
}

namespace integracao {

struct Configuracao {
  TComunicacao FComunicacao = TComunicacao::cNenhum;
  std::string FEnderECommerce, FSenha, FEmailDestErro, FUsuario, FPastaImagens, FPastaImagensCores,
      FStatusPed, FVencBoleto, FPorta, FCode, FCodAut, FToken, FTipoCliente, FEmpresa, FTokenSeg,
      FLoja, FEnderecoProxy, FPlataforma, FUsuarioNuvem;
  // Price tables, deposits and collections of the export: values, bound in statements.
  std::vector<std::string> FTabela, FDeposito, FColecao;
  rtl::TDateTime FDataInicial = 0;
  int FCorAtributo = 0, FTamAtributo = 0, FGrpClienteAtributo = 0, FGrpCliente = 0, FPortaProxy = 0;
  bool FbPrecosSite = false, FbDescontoSite = false, FbExpCoresTamanhos = false,
       FbExpProdutos = false, FbExpMateriais = false, FbExpClientes = false;
  bool FbExpDescProdutos = false, FbExpRastreamento = false, FbExpCategorias = false,
       FCertSSL = false, FbExpTabPrecos = false, FbExpOBSProduto = false, FbExpMarcaProduto = false,
       FbExpCondPag = false, FbExpFormaPag = false, FbExpMVA = false, FbAlteraClientes = false,
       FbSalvarExcecao = false;
  // The "[PADRAO_PEDIDO]", "[PADRAO_PED_ITEN]" and "[PADRAO_ENTIDADE]" sections.
  TListaDadosPadrao FDadosPadraoPed, FDadosPadraoItem, FDadosPadraoCli;
};

// Every setting of `ini`; a missing key gives its default, a whole number that is not one is
// logged and gives its default. "Data" falls back to yesterday.
Configuracao LeConfiguracao(const rtl::IniFile& ini);

}  // namespace integracao
