function list = readme_failures(action, text)
% README_FAILURES  The statements found not to hold since the last reset:
% readme_failures('reset'), readme_failures('add', text), list = readme_failures().
  persistent failed
  if isempty(failed), failed = {}; end
  if nargin >= 1
    switch action
      case 'reset'
        failed = {};
      case 'add'
        failed{end + 1} = text;
    end
  end
  list = failed;
end
