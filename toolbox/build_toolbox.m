function folder = build_toolbox(folder)
% BUILD_TOOLBOX  Build every phasekit plug-in from source with this host's mex.
%   BUILD_TOOLBOX compiles the numerical core and the host binding once,
%   links each gateway of mex/ with them into a plug-in, and puts the
%   plug-ins with their help files into dist/<flavour> of the source tree:
%   dist/win64, dist/glnxa64, dist/maci64 or dist/maca64 under MATLAB (the
%   value of computer('arch')), dist/octave under GNU Octave.
%   BUILD_TOOLBOX(FOLDER) puts them into FOLDER instead.
%   FOLDER = BUILD_TOOLBOX(...) returns the folder.
%
%   It needs GCC or Clang with C++17 set up for mex (in MATLAB: mex -setup
%   C++; on Windows the "MinGW64 Compiler (C++)" add-on, on Linux GCC, on
%   macOS Xcode's Clang): the sources use __int128 and GCC's target
%   attributes, which Microsoft Visual C++ does not know. The results of the
%   toolbox are fixed down to the order of the floating-point operations, so
%   the build keeps floating-point contraction (fused multiply-add) and
%   fast-math rewriting off with the flags of cmake/exactness.flags
%   (-ffp-contract=off -fno-fast-math and the like). On Windows
%   the plug-ins use the toolbox's own cos, pow, log and exp (libm_own.cpp), as
%   the shipped dist/win64 plug-ins do, and link the C++ runtime in.
%
%   Example
%     cd phasekit; addpath toolbox
%     addpath(build_toolbox())
%
%   See also MEX, CONVECTION_FLOW, PAIR_COUNT_GRID.

  root = fileparts(fileparts(mfilename('fullpath')));
  octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
  if nargin < 1 || isempty(folder)
    if octave
      flavour = 'octave';
    else
      flavour = computer('arch');
    end
    folder = fullfile(root, 'dist', flavour);
  end
  if ~exist(folder, 'dir')
    mkdir(folder);
  end

  core = {};
  for subsystem = {'common', 'flows', 'pairs', 'cc', 'mutual_info', 'corrsum', 'entropy', 'neighbours', 'estimate', 'random', 'fft', 'surrogates', 'io'}
    core = [core, sources(fullfile(root, 'core', subsystem{1}))]; %#ok<AGROW>
  end
  % workspace_libc.cpp binds working memory to the C library for host-free
  % callers; inside a plug-in the host binding (host/workspace_mex.cpp)
  % takes its place.
  % The mathematics library: the C library's cos, pow, log and exp through
  % libm.cpp, or on Windows the project's own (libm_own.cpp), as in the
  % plug-ins shipped for Windows, since not every Windows C library gives
  % accurate cosines of large arguments.
  if ispc()
    unused = 'workspace_libc\.cpp$|[\\/]libm\.cpp$';
  else
    unused = 'workspace_libc\.cpp$|libm_own\.cpp$';
  end
  core = core(cellfun(@isempty, regexp(core, unused, 'once')));
  binding = sources(fullfile(root, 'host'));
  gateways = sources(fullfile(root, 'mex'));

  build = tempname();
  mkdir(build);
  cleanup = onCleanup(@() remove_folder(build));

  flags = compiler_flags(octave, exactness_flags(root));
  includes = {['-I' fullfile(root, 'core')], ['-I' fullfile(root, 'host')], ...
              '-DPHASEKIT_HOST_MEX_H'};
  if octave
    % The core's poll answers with Octave's interrupt check (Ctrl-C).
    includes{end + 1} = '-DPHASEKIT_HOST_OCTAVE';
  end
  restore = set_octave_flags(octave, flags.cxx);

  % The core and the binding, compiled once. libm.cpp holds the calls of
  % cos, pow, log and exp that must reach the mathematics library, so the
  % compiler may not replace them by its own built-in versions.
  objects = cell(1, numel(core) + numel(binding));
  units = [core, binding];
  for k = 1:numel(units)
    extra = {};
    if ~isempty(regexp(units{k}, 'libm\.cpp$', 'once'))
      extra = flags.no_builtin;
    end
    objects{k} = compile(octave, units{k}, build, [flags.mex, includes], flags, extra);
  end

  for k = 1:numel(gateways)
    [~, name] = fileparts(gateways{k});
    fprintf('phasekit: %s\n', name);
    link(octave, gateways{k}, objects, folder, name, [flags.mex, includes], flags);
  end
  restore();

  % The help files: of every plug-in (toolbox/help) and of the estimators.
  for help_folder = {'help', 'estimators'}
    help_files = dir(fullfile(root, 'toolbox', help_folder{1}, '*.m'));
    for k = 1:numel(help_files)
      copyfile(fullfile(root, 'toolbox', help_folder{1}, help_files(k).name), folder);
    end
  end
  fprintf('phasekit: %d plug-ins in %s\n', numel(gateways), folder);
end

function list = sources(folder)
  found = dir(fullfile(folder, '*.cpp'));
  names = sort({found.name});
  list = cellfun(@(name) fullfile(folder, name), names, 'UniformOutput', false);
end

% The flags that keep the arithmetic exact, one a line in the file that
% every build of the toolbox reads.
function flags = exactness_flags(root)
  file = fullfile(root, 'cmake', 'exactness.flags');
  [fid, message] = fopen(file, 'r');
  if fid < 0
    error('phasekit:build_toolbox:flags', 'Cannot read %s: %s', file, message);
  end
  text = fread(fid, Inf, '*char')';
  fclose(fid);
  lines = strtrim(strsplit(text, {sprintf('\n'), sprintf('\r')}));
  flags = strjoin(lines(strncmp(lines, '-', 1)), ' ');
  if isempty(flags)
    error('phasekit:build_toolbox:flags', 'No compiler flag in %s', file);
  end
end

% The flags of the compiler that mex will use.
function flags = compiler_flags(octave, exactness)
  gnu = ['-std=c++17 ' exactness ' -fvisibility=hidden'];
  flags.link = {};
  if octave
    % Octave's mex reads the compiler flags from the environment.
    flags.cxx = ['-O2 ' gnu];
    flags.mex = {};
    flags.no_builtin = {'-fno-builtin'};
    return
  end
  % The 32-bit-compatible array interface of the shipped plug-ins (results
  % created through mxCreateDoubleMatrix_700).
  flags.mex = {'-compatibleArrayDims'};
  compiler = mex.getCompilerConfigurations('C++', 'Selected');
  if isempty(compiler)
    error('phasekit:build_toolbox:noCompiler', ...
          'No C++ compiler is set up for mex; run "mex -setup C++" first.');
  end
  if ~isempty(regexpi(compiler(1).ShortName, '^MSVC', 'once'))
    error('phasekit:build_toolbox:compiler', ...
          ['The sources need GCC or Clang; with %s selected, run "mex -setup C++" ' ...
           'and choose MinGW64 Compiler (C++).'], compiler(1).Name);
  end
  flags.cxx = '';
  flags.mex = [flags.mex, {['CXXFLAGS=$CXXFLAGS ' gnu]}];
  flags.no_builtin = {['CXXFLAGS=$CXXFLAGS ' gnu ' -fno-builtin']};
  if ispc()
    % The C++ runtime linked in: the plug-ins need no MinGW DLL at run time.
    flags.link = {'LDFLAGS=$LDFLAGS -static'};
  end
end

% Octave's mex takes CXXFLAGS from the environment; returns the function
% that puts the previous value back.
function restore = set_octave_flags(octave, cxx)
  restore = @() [];
  if ~octave
    return
  end
  previous = getenv('CXXFLAGS');
  setenv('CXXFLAGS', cxx);
  restore = @() setenv('CXXFLAGS', previous);
end

function object = compile(octave, source, build, options, flags, extra)
  [~, name] = fileparts(source);
  if octave
    object = fullfile(build, [name '.o']);
    if ~isempty(extra)
      previous = getenv('CXXFLAGS');
      setenv('CXXFLAGS', [previous ' ' strjoin(extra, ' ')]);
      mex('-c', options{:}, source, '-o', object);
      setenv('CXXFLAGS', previous);
    else
      mex('-c', options{:}, source, '-o', object);
    end
    return
  end
  if ~isempty(extra)
    % The compiler flags of `extra` replace those of `options`.
    options = [options(cellfun(@isempty, regexp(options, '^(CXX|COMP)FLAGS=', 'once'))), ...
               extra];
  end
  mex('-silent', '-c', options{:}, source, '-outdir', build);
  if ispc()
    object = fullfile(build, [name '.obj']);
  else
    object = fullfile(build, [name '.o']);
  end
end

function link(octave, gateway, objects, folder, name, options, flags)
  if octave
    mex(options{:}, gateway, objects{:}, '-o', fullfile(folder, [name '.' mexext()]));
  else
    mex('-silent', options{:}, flags.link{:}, gateway, objects{:}, '-output', name, ...
        '-outdir', folder);
  end
end

function remove_folder(folder)
  if exist(folder, 'dir')
    confirm = confirm_recursive_rmdir_off();
    rmdir(folder, 's');
    confirm();
  end
end

% Octave asks before removing a folder with its contents; MATLAB does not.
function restore = confirm_recursive_rmdir_off()
  restore = @() [];
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    previous = confirm_recursive_rmdir(false);
    restore = @() confirm_recursive_rmdir(previous);
  end
end
