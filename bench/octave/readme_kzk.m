function readme_kzk()
% README_KZK  No plug-in reaches the library's KZK solvers: no source file of the
% plug-ins (plugins/) names them.
  root = fileparts(fileparts(fileparts(mfilename('fullpath'))));
  files = [dir(fullfile(root, 'plugins', '**', '*.cpp')); dir(fullfile(root, 'plugins', '**', '*.h'))];
  naming = {};
  for k = 1:numel(files)
    text = fileread(fullfile(files(k).folder, files(k).name));
    if ~isempty(regexpi(text, 'kzk', 'once'))
      naming{end + 1} = files(k).name;
    end
  end
  printf('KZK solvers: %d plug-in source files read, %d name them\n', numel(files), numel(naming));
  readme_holds('The KZK solvers of the library (discs and spherical caps) are not reachable from any plug-in.', ...
               numel(files) > 0 && isempty(naming), strjoin([{sprintf('%d files read', numel(files))}, naming], ', '));
end
