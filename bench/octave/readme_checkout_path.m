function readme_checkout_path()
% README_CHECKOUT_PATH  The characters a checkout's folder path must not hold.
% The project's build files and sources are copied into a folder named "a<c>b"
% for every printable ASCII character c but letters, digits and '/' (and for a
% letter outside ASCII); there the whole project (plug-ins, tests and
% benchmarks) is configured with CMake and the project's own host, which is told
% its folder, built with make; then the top CMakeLists.txt is dated a minute on
% and the host built again, which runs CMake again from make's rules, as a
% changed build file does (a '#' in the folder's name cuts make's copy of it
% short there).  The build must fail for exactly the characters the README
% names.  CI builds everything and runs every test from a folder whose name
% holds every other character tried here.
  root = fileparts(fileparts(fileparts(mfilename('fullpath'))));
  work = tempname();
  mkdir(work);
  cleanup = onCleanup(@() remove_folder(work));
  characters = num2cell([' ':'.', '0':'~']);
  characters = [characters(~isstrprop([characters{:}], 'alnum')), {"\xc3\xbc"}];
  failing = {};
  for k = 1:numel(characters)
    c = characters{k};
    folder = fullfile(work, ['a', c, 'b']);
    mkdir(folder);
    build = shell_word(fullfile(folder, 'build'));
    command = sprintf(['cd %s && cp -r CMakeLists.txt host library plugins tests bench examples toolbox %s && ', ...
                       'cmake -S %s -B %s && cmake --build %s --target mexhost -j 2 && ', ...
                       'touch -d ''1 minute'' %s && cmake --build %s --target mexhost -j 2'], ...
                      shell_word(root), shell_word(folder), shell_word(folder), build, build, ...
                      shell_word(fullfile(folder, 'CMakeLists.txt')), build);
    [code, ~] = system(['(', command, ') >/dev/null 2>&1']);
    outcome = 'builds';
    if code ~= 0
      outcome = 'fails';
      failing{end + 1} = c;
    end
    printf(' a%sb: %s\n', c, outcome);
    remove_folder(folder);
  end
  stated = {'"', '#', '\', ';', ':', '[', ']', '|'};
  measured = strjoin(failing, ' ');
  readme_holds('A checkout whose folder path holds any of `" # \ ; : [ ] |` does not build', ...
               isequal(sort(failing), sort(stated)), sprintf('the build failed for %s, of %d characters tried', ...
                                                             measured, numel(characters)));
end

function remove_folder(folder)
  if exist(folder, 'dir')
    confirm_recursive_rmdir(false, 'local');
    rmdir(folder, 's');
  end
end
