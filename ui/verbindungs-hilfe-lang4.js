// Connection help in Japanese, Chinese and Korean: per language the shared app blocks,
// then the AI blocks, each registered through TARVO_TROUBLE_ADD when verbindungs-hilfe.js
// is loaded. Blocks not listed here show their English text.
(function () {
'use strict';

if (typeof window.TARVO_TROUBLE_ADD !== 'function') return;
var add = window.TARVO_TROUBLE_ADD;

add('ja', {
  kein_echttest: '接続時に Tarvo が確認するのは、コネクタが起動するかどうかだけです。アカウントが実際にアクセスを許可しているかは確認しません。あとで AI が「サインインに失敗しました」と伝えてきたら、ほとんどの場合は上のいずれかが原因です。',
  mcp_npx: '最初の接続時に、Tarvo はインターネットから追加パッケージをダウンロードします。インターネットがない場合、会社のプロキシの内側、または npm がブロックされている場合は、ダウンロードのエラーで失敗します。',
  kein_konto: 'アカウントもパスワードも不要です。それでもうまくいかない場合は、ほとんどがインターネット接続かファイアウォールの問題です。',
  mail_pw_neu: 'プロバイダーでパスワードを変更したら、そのたびにここで接続を設定し直してください。古いパスワードはすぐに拒否されます。',
  dav_fehler: 'よくあるエラーは 2 つです。「401」はパスワードの誤りで、多くはアプリパスワードではなく通常のパスワードを入力しています。「404」や「カレンダーが見つかりません」は、アドレスかユーザー名が正しくないことを示します（大文字と小文字も区別されます）。',
  webdav_fehler: 'よくあるエラーは 2 つです。「401」はパスワードの誤りで、多くはアプリ用またはプロトコル用のパスワードではなく通常のパスワードを入力しています。「404」は、パス内のアドレスかユーザー名が正しくないことを示します。',
  db_firewall: 'ポートがファイアウォールで開いている必要があります。閉じているとエラーは表示されず、長い待ち時間（「timeout」）になるだけです。',
});
add('ja', {
  ki_neustart: '設定のあと、{APP} を完全に終了して起動し直してください。ウィンドウを閉じるだけでは足りないことがよくあります。パネルのトレイ（画面の上端または下端の通知領域）に {APP} のアイコンがあれば、そこからも終了してください。{APP} は接続ファイルを起動時にしか読み込みません。',
  ki_kein_beweis: 'ここでの「接続済み」は、Tarvo が {APP} 用の項目を書き込んだという意味だけです。{APP} が本当に届いたかどうかは、Tarvo の「ログ」タブでしか分かりません。実際のアクセスはすべて時刻付きでそこに表示されます。',
  ki_nicht_fragen: '{APP} に Tarvo とつながっているかを聞かないでください。AI アプリはそうした質問には推測で答え、間違えることがよくあります。代わりに「私の Tarvo のファイルを一覧にして」のような実際の作業を頼み、そのあとログを確認してください。',
  ki_config_kaputt: '{APP} の設定ファイルが正しい JSON ではないと Tarvo が伝えた場合、Tarvo はそのファイルを変更しません。多くはカンマが 1 つ多いか、// のコメントが入っています。ファイルを直して（隣に .tarvo-backup で終わるバックアップがあります）、もう一度接続してください。',
  ki_gpt_abo: 'ChatGPT の独自接続（コネクタ）は一部のプランでのみ、しかも ChatGPT の設定で開発者モードをオンにしたときだけ使えます。「コネクタ」や「アプリ」の項目がなければ、そのプランでは使えません。',
  ki_gpt_welche_app: 'アドレスはパソコン上のファイルではなく、ブラウザーの ChatGPT（chatgpt.com）に入力します。そのあと、同じアカウントでサインインしている ChatGPT アプリでも接続が使えるようになります。',
  ki_gpt_chatfenster: 'チャット画面では、新しい会話のたびに接続をオンにする必要があります。入力欄の下のプラス記号かツールメニューから選んでください。選ばれていなければ、ChatGPT からあなたのファイルは見えません。',
  ki_gpt_warum_anders: 'ChatGPT はあなたのパソコンではなく、インターネット上の OpenAI で動いています。そのため ChatGPT だけが、Tarvo にたどり着くためのインターネットアドレスを必要とします。このアドレスは Tarvo を再起動すると変わるので、そのときは ChatGPT 側で置き換えてください。',
  ki_codex_start: 'Codex は ~/.codex/config.toml を起動時にしか読み込みません。ターミナルと VS Code で動いている Codex のセッションを終了し、Codex を起動し直してください。',
  ki_codex_eigen: '~/.codex/config.toml にあるあなた自身の項目はそのまま残ります。Tarvo が置き換えるのは自分の [mcp_servers.tarvo] セクションだけです。最初の変更前の内容は config.toml.tarvo-backup にあります。',
  ki_gpt_firewall: 'アドレスはトンネルを通ってインターネットにつながります。会社のファイアウォールやプロキシがトンネルをブロックすることがあり、その場合はアドレスが表示されないか、ChatGPT がサーバーに接続できないと伝えます。',
  ki_gpt_freigabe: 'Codex はツールを使う前によく承認を求めます。ターミナルかサイドバーで承認してください。そうしないと Codex は待ったままになり、返事が来ないように見えます。',
  ki_copilot_vscode: 'Copilot が Tarvo を使うのは、Visual Studio Code のチャットのエージェントモードだけです。チャット上部で「Agent」に切り替え、ツール一覧でサーバー「tarvo」を有効にしてください。ファイルは ~/.config/Code/User/mcp.json です。',
  ki_gemini_cli: 'Gemini CLI はターミナル用のプログラムです。実行中のセッションを終了し、「gemini」を起動し直してください。「/mcp」で「tarvo」が読み込まれたか確認できます。ファイルは ~/.gemini/settings.json です。',
  ki_cursor_schalter: 'Cursor では、設定の「MCP」または「Tools & Integrations」でサーバー「tarvo」をオンにしておく必要があります。そこに赤い点があれば、Cursor が Tarvo を起動できなかったという意味です。ファイルは ~/.cursor/mcp.json です。',
  ki_claude_rechte: 'Claude Desktop は最初のアクセス時に Tarvo のツールを使ってよいか確認します。「常に許可」を選んでください。そうしないと毎回確認されます。ファイルは ~/.config/Claude/claude_desktop_config.json です。',
});

add('zh', {
  kein_echttest: '连接时 Tarvo 只检查连接器能否启动，不检查你的账户是否真的允许访问。如果之后 AI 报告“登录失败”，几乎总是上面某一条的原因。',
  mcp_npx: '首次连接时，Tarvo 会从互联网下载一个附加软件包。没有网络、处在公司代理之后或 npm 被拦截时，会以下载错误失败。',
  kein_konto: '不需要账户，也不需要密码。如果仍然无法使用，几乎总是网络连接或防火墙的问题。',
  mail_pw_neu: '每次在服务商处修改密码后，都需要在这里重新设置连接——旧密码会被立即拒绝。',
  dav_fehler: '两种常见错误：“401”表示密码错误——通常是填了普通密码而不是应用专用密码。“404”或“找不到日历”表示地址或用户名不对（大小写也要一致）。',
  webdav_fehler: '两种常见错误：“401”表示密码错误——通常是填了普通密码而不是应用或协议专用密码。“404”表示路径中的地址或用户名不对。',
  db_firewall: '端口必须在防火墙中开放。如果端口关闭，不会有错误提示，只会长时间等待（“timeout”）。',
});
add('zh', {
  ki_neustart: '设置完成后，需要完全退出 {APP} 并重新启动。只关闭窗口往往不够——如果 {APP} 在面板托盘（屏幕上边缘或下边缘的状态区）中有图标，也要从那里退出。{APP} 只在启动时读取连接文件，运行期间不会读取。',
  ki_kein_beweis: '这里的“已连接”只表示 Tarvo 已经为 {APP} 写入了条目。{APP} 是否真的连上，只能在 Tarvo 的“日志”选项卡中看到——每一次真实访问都会带时间戳显示在那里。',
  ki_nicht_fragen: '不要问 {APP} 是否已连接到 Tarvo——AI 应用遇到这类问题常常会猜测并答错。请给它一个真实任务，例如“列出我的 Tarvo 中的文件”，然后查看日志。',
  ki_config_kaputt: '如果 Tarvo 提示 {APP} 的设置文件不是有效的 JSON，Tarvo 不会修改它。通常是多了一个逗号或有 // 注释。修复该文件（旁边有以 .tarvo-backup 结尾的备份）后重新连接。',
  ki_gpt_abo: 'ChatGPT 中的自定义连接（连接器）只在部分套餐中提供，并且需要在 ChatGPT 设置中开启开发者模式。如果没有“连接器”或“应用”选项，说明你的套餐不支持。',
  ki_gpt_welche_app: '地址是在浏览器中的 ChatGPT（chatgpt.com）里填写的，而不是电脑上的某个文件。之后，用同一账户登录的 ChatGPT 应用中也能使用该连接。',
  ki_gpt_chatfenster: '在聊天窗口中，每个新对话都需要开启连接：通过输入框下方的加号或工具菜单。如果没有选中，ChatGPT 看不到你的文件。',
  ki_gpt_warum_anders: 'ChatGPT 不在你的电脑上运行，而是在互联网上的 OpenAI 运行。因此只有 ChatGPT 需要一个互联网地址来访问 Tarvo。Tarvo 重启后这个地址会变化——届时需要在 ChatGPT 中替换。',
  ki_codex_start: 'Codex 只在启动时读取 ~/.codex/config.toml。请结束终端和 VS Code 中正在运行的 Codex 会话，然后重新启动 Codex。',
  ki_codex_eigen: '你在 ~/.codex/config.toml 中自己的条目会保留；Tarvo 只替换自己的 [mcp_servers.tarvo] 部分。第一次修改前的版本保存在 config.toml.tarvo-backup 中。',
  ki_gpt_firewall: '该地址通过隧道连接到互联网。公司防火墙或代理可能会拦截隧道；这时不会出现地址，或者 ChatGPT 提示无法连接服务器。',
  ki_gpt_freigabe: 'Codex 在调用工具前经常会请求你批准。请在终端或侧边栏中确认，否则 Codex 会一直等待，看起来像没有回复。',
  ki_copilot_vscode: 'Copilot 只在 Visual Studio Code 聊天的代理模式中使用 Tarvo。请在聊天顶部切换到“Agent”，并在工具列表中启用服务器“tarvo”。文件为 ~/.config/Code/User/mcp.json。',
  ki_gemini_cli: 'Gemini CLI 是终端程序。结束当前会话并重新启动“gemini”；用“/mcp”可以查看“tarvo”是否已加载。文件为 ~/.gemini/settings.json。',
  ki_cursor_schalter: '在 Cursor 中，服务器“tarvo”必须在设置的“MCP”或“Tools & Integrations”中开启。那里的红点表示 Cursor 无法启动 Tarvo。文件为 ~/.cursor/mcp.json。',
  ki_claude_rechte: 'Claude Desktop 首次访问时会询问能否使用 Tarvo 的工具。请选择“始终允许”，否则每一步都会再次询问。文件为 ~/.config/Claude/claude_desktop_config.json。',
});

add('ko', {
  kein_echttest: '연결할 때 Tarvo는 커넥터가 시작되는지만 확인하며, 계정이 실제로 접근을 허용하는지는 확인하지 않습니다. 나중에 AI가 "로그인 실패"를 알리면 거의 항상 위 항목 중 하나가 원인입니다.',
  mcp_npx: '처음 연결할 때 Tarvo는 인터넷에서 추가 패키지를 내려받습니다. 인터넷이 없거나 회사 프록시 뒤에 있거나 npm이 차단되어 있으면 다운로드 오류로 실패합니다.',
  kein_konto: '계정도 비밀번호도 필요 없습니다. 그래도 안 된다면 거의 항상 인터넷 연결이나 방화벽 때문입니다.',
  mail_pw_neu: '제공업체에서 비밀번호를 바꿀 때마다 여기서 연결을 다시 설정해야 합니다. 이전 비밀번호는 즉시 거부됩니다.',
  dav_fehler: '대표적인 오류 두 가지: "401"은 비밀번호가 틀렸다는 뜻으로, 보통 앱 비밀번호 대신 일반 비밀번호를 입력한 경우입니다. "404" 또는 "캘린더를 찾을 수 없음"은 주소나 사용자 이름이 맞지 않다는 뜻입니다(대소문자도 구분).',
  webdav_fehler: '대표적인 오류 두 가지: "401"은 비밀번호가 틀렸다는 뜻으로, 보통 앱 또는 프로토콜 비밀번호 대신 일반 비밀번호를 입력한 경우입니다. "404"는 경로의 주소나 사용자 이름이 맞지 않다는 뜻입니다.',
  db_firewall: '방화벽에서 포트가 열려 있어야 합니다. 닫혀 있으면 오류 메시지 없이 오래 기다리기만 합니다("timeout").',
});
add('ko', {
  ki_neustart: '설정 후에는 {APP}을(를) 완전히 종료하고 다시 시작해야 합니다. 창만 닫는 것으로는 부족한 경우가 많습니다. 패널의 트레이(화면 위쪽 또는 아래쪽 가장자리의 상태 영역)에 {APP} 아이콘이 있다면 거기서도 종료하세요. {APP}은(는) 연결 파일을 시작할 때만 읽습니다.',
  ki_kein_beweis: '여기서 "연결됨"은 Tarvo가 {APP}용 항목을 썼다는 뜻일 뿐입니다. {APP}이(가) 실제로 연결되었는지는 Tarvo의 "로그" 탭에서만 알 수 있으며, 실제 접근은 모두 시간과 함께 표시됩니다.',
  ki_nicht_fragen: '{APP}에게 Tarvo와 연결되어 있는지 묻지 마세요. AI 앱은 이런 질문에 추측으로 답하다 틀리는 경우가 많습니다. 대신 "내 Tarvo의 파일 목록을 보여줘" 같은 실제 작업을 맡기고 로그를 확인하세요.',
  ki_config_kaputt: 'Tarvo가 {APP}의 설정 파일이 올바른 JSON이 아니라고 알리면 Tarvo는 그 파일을 바꾸지 않습니다. 보통 쉼표가 하나 더 있거나 // 주석이 들어 있습니다. 파일을 고친 뒤(옆에 .tarvo-backup으로 끝나는 백업이 있습니다) 다시 연결하세요.',
  ki_gpt_abo: 'ChatGPT의 사용자 연결(커넥터)은 일부 요금제에서만, 그리고 ChatGPT 설정에서 개발자 모드를 켠 경우에만 사용할 수 있습니다. "커넥터"나 "앱" 항목이 없다면 요금제에서 지원하지 않는 것입니다.',
  ki_gpt_welche_app: '주소는 컴퓨터의 파일이 아니라 브라우저의 ChatGPT(chatgpt.com)에 입력합니다. 그러면 같은 계정으로 로그인한 ChatGPT 앱에서도 연결을 쓸 수 있습니다.',
  ki_gpt_chatfenster: '채팅 창에서는 새 대화마다 연결을 켜야 합니다. 입력란 아래의 더하기 기호나 도구 메뉴를 사용하세요. 선택되어 있지 않으면 ChatGPT는 파일을 보지 못합니다.',
  ki_gpt_warum_anders: 'ChatGPT는 내 컴퓨터가 아니라 인터넷의 OpenAI에서 실행됩니다. 그래서 ChatGPT만 Tarvo에 닿기 위한 인터넷 주소가 필요합니다. 이 주소는 Tarvo를 다시 시작하면 바뀌므로, 그때는 ChatGPT에서 바꿔 넣어야 합니다.',
  ki_codex_start: 'Codex는 ~/.codex/config.toml 파일을 시작할 때만 읽습니다. 터미널과 VS Code에서 실행 중인 Codex 세션을 끝내고 Codex를 다시 시작하세요.',
  ki_codex_eigen: '~/.codex/config.toml에 있는 직접 만든 항목은 그대로 남습니다. Tarvo는 자신의 [mcp_servers.tarvo] 섹션만 바꿉니다. 처음 바꾸기 전의 내용은 config.toml.tarvo-backup에 있습니다.',
  ki_gpt_firewall: '주소는 터널을 거쳐 인터넷으로 연결됩니다. 회사 방화벽이나 프록시가 터널을 막을 수 있으며, 그러면 주소가 나타나지 않거나 ChatGPT가 서버에 연결할 수 없다고 알립니다.',
  ki_gpt_freigabe: 'Codex는 도구를 쓰기 전에 자주 승인을 요청합니다. 터미널이나 사이드바에서 승인하세요. 그렇지 않으면 Codex가 기다리기만 해서 응답이 없는 것처럼 보입니다.',
  ki_copilot_vscode: 'Copilot은 Visual Studio Code 채팅의 에이전트 모드에서만 Tarvo를 사용합니다. 채팅 위쪽에서 "Agent"로 바꾸고 도구 목록에서 서버 "tarvo"를 켜세요. 파일은 ~/.config/Code/User/mcp.json입니다.',
  ki_gemini_cli: 'Gemini CLI는 터미널용 프로그램입니다. 실행 중인 세션을 끝내고 "gemini"를 다시 시작하세요. "/mcp"로 "tarvo"가 불러와졌는지 볼 수 있습니다. 파일은 ~/.gemini/settings.json입니다.',
  ki_cursor_schalter: 'Cursor에서는 설정의 "MCP" 또는 "Tools & Integrations"에서 서버 "tarvo"가 켜져 있어야 합니다. 거기에 빨간 점이 있으면 Cursor가 Tarvo를 시작하지 못했다는 뜻입니다. 파일은 ~/.cursor/mcp.json입니다.',
  ki_claude_rechte: 'Claude Desktop은 처음 접근할 때 Tarvo의 도구를 써도 되는지 묻습니다. "항상 허용"을 선택하세요. 그렇지 않으면 단계마다 다시 묻습니다. 파일은 ~/.config/Claude/claude_desktop_config.json입니다.',
});
})();
